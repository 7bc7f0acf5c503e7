// SPDX-License-Identifier: MIT
// The About box (dialog 257), the "Current IP address" box (dialog 269) and
// the box with the partner's information (dialog 268).

#include "chat/resources/resources.h"
#include "chat/session/receiver.h"
#include "chat/shell/main_window.h"
#include "chat/state/local_address.h"
#include "shared/dialog_frame.h"
#include "shared/placement.h"

namespace chat {
namespace {

constexpr char VersionText[] = "Vantrel ver. 0.994";

std::intptr_t AboutProc(win::Hwnd dialog, const win::Message& m) {
    return InfoBoxProc(dialog, m, {50, 120}, AboutOk,
                       [dialog] { win::SetItemText(dialog, AboutVersion, VersionText); });
}

std::intptr_t CurrentAddressProc(win::Hwnd dialog, const win::Message& m) {
    return InfoBoxProc(dialog, m, {50, 70}, CurrentAddressOk, [dialog] {
        RefreshLocalAddress(LocalAddress);
        win::SetItemText(dialog, CurrentAddressText, LocalAddress.Get());
    });
}

}  // namespace

void ShowPartnerInformationInABox(const PartnerInformation& info) {
    // The box is modal and stays until the user closes it. It is opened on
    // the GUI thread, so the connection's messages keep being handled while
    // it is up and no thread of its own outlives the session.
    win::PostToGui([info] {
        RunModalDialog(MainDialog, RemotePartyDialogId, [info](win::Hwnd dialog, const win::Message& m) {
            return InfoBoxProc(dialog, m, {50, 70}, RemotePartyOk, [dialog, &info] {
                win::SetItemText(dialog, RemotePartyVersion, info.version);
                win::SetItemText(dialog, RemotePartyFilePort, info.filePort);
                win::SetItemText(dialog, RemotePartyAddress, info.address);
            });
        });
    });
}

std::intptr_t InfoBoxProc(win::Hwnd dialog, const win::Message& m, InfoBoxPlace place, int okButton,
                          const std::function<void()>& fill) {
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(dialog, dialog, m);
            PlaceNearOwner(dialog, place.dx, place.dy);
            fill();
            return 0;
        case win::Msg::Command:
            if (m.p1 == okButton) win::PostClose(dialog);
            return 0;
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

void AboutBox(win::Hwnd owner) { RunModalDialog(owner, AboutDialogId, AboutProc); }
void CurrentAddressBox(win::Hwnd owner) { RunModalDialog(owner, CurrentAddressDialogId, CurrentAddressProc); }

}  // namespace chat
