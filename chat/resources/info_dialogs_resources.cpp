// SPDX-License-Identifier: MIT
// The About box, the remote party information and the current address box.

#include "chat/resources/resources.h"
#include "chat/resources/template_builders.h"
#include "shared/dialog_style.h"

namespace chat {
namespace {

using namespace res;

// Lays out three small boxes that show information and close with an OK button. Each builder
// returns a finished template, and RegisterInfoDialogResources gives all three to the window
// layer. Control ids have meaning only together with their dialog: 1002 is the OK button of the
// About box but the file port field of the remote party box. The fields for version, port and
// address start without text, so the code that opens a box has to fill them.
win::DialogTemplate AboutTemplate() {
    win::DialogTemplate d;
    d.id = AboutDialogId;
    d.title = "About Vantrel";
    d.cx = 220;
    d.cy = 130;
    d.controls = {
        Label(AboutVersion, 10, 96, 200, 26, "", win::CenterText, HeadingFont),
        Group(10, 34, 200, 58, " A private line between two machines "),
        Label(NoId, 18, 66, 184, 12, "Chat, nudges and files, directly over TCP/IP.", win::CenterText),
        Label(NoId, 18, 52, 184, 12, "Find your partner by hailing through e-mail.", win::CenterText),
        Label(NoId, 18, 38, 184, 12, "Optional encryption through your PGP program.", win::CenterText),
        Button(AboutOk, 85, 8, 50, 18, "~OK", win::Default),
    };
    return d;
}

// The introduction is 26 high against 12 for the other labels, which gives its long sentence room
// to wrap. The three rows below it are 16 apart, at 70, 54 and 38.
win::DialogTemplate RemotePartyTemplate() {
    win::DialogTemplate d;
    d.id = RemotePartyDialogId;
    d.title = "Remote party information";
    d.cx = 230;
    d.cy = 120;
    d.controls = {
        Label(NoId, 8, 88, 214, 26,
              "The person you are connected to has this Vantrel version, file transfer port and IP address:"),
        Label(NoId, 8, 70, 70, 12, "Vantrel ver."),
        Entry(RemotePartyVersion, 80, 70, 140, 12, 259, win::ReadOnly),
        Label(NoId, 8, 54, 70, 12, "File port"),
        Entry(RemotePartyFilePort, 80, 54, 140, 12, 259, win::ReadOnly),
        Label(NoId, 8, 38, 70, 12, "IP address"),
        Entry(RemotePartyAddress, 80, 38, 140, 12, 259, win::ReadOnly),
        Button(RemotePartyOk, 90, 8, 50, 18, "~OK", win::Default),
    };
    return d;
}

win::DialogTemplate CurrentAddressTemplate() {
    win::DialogTemplate d;
    d.id = CurrentAddressDialogId;
    d.title = "Current IP address";
    d.cx = 170;
    d.cy = 70;
    // The entry is centred by its numbers: 20 on the left, 130 wide, 20 left over of 170.
    d.controls = {
        Label(NoId, 8, 48, 154, 12, "Current IP address", win::CenterText),
        Entry(CurrentAddressText, 20, 32, 130, 12, 259, win::ReadOnly),
        Button(CurrentAddressOk, 60, 8, 50, 18, "~OK", win::Default),
    };
    return d;
}

}  // namespace

void RegisterInfoDialogResources() {
    win::RegisterDialog(AboutTemplate());
    win::RegisterDialog(RemotePartyTemplate());
    win::RegisterDialog(CurrentAddressTemplate());
}

}  // namespace chat
