// SPDX-License-Identifier: MIT
// The direct hail dialog (271), the phrase window (264) with its popup menu
// 21151, and the dialogs that add (265) and edit (565) a phrase.

#include "chat/resources/resources.h"
#include "chat/resources/template_builders.h"

namespace chat {
namespace {

using namespace res;

win::DialogTemplate DirectHailTemplate() {
    win::DialogTemplate d;
    d.id = DirectHailDialogId;
    d.title = "TCP/IP direct Hail";
    d.cx = 300;
    d.cy = 92;
    // The address the call came from and the caller's own words on lines of
    // their own, both from their left edge: no words can push the address
    // out of view or stand in for it.
    win::ControlTemplate caller = Label(DirectHailCaller, 66, 52, 226, 12, "");
    caller.foreColor = 1;  // blue
    d.controls = {
        Label(DirectHailHeading, 8, 72, 284, 12, "You are being hailed directly by :", win::CenterText),
        Label(DirectHailCallerLabel, 8, 52, 56, 12, "Calls itself :"),
        caller,
        Label(DirectHailAddressLabel, 8, 36, 56, 12, "Address :"),
        Label(DirectHailAddress, 66, 36, 226, 12, ""),
        Button(DirectHailConnect, 59, 8, 80, 18, "~Connect", win::Default),
        Button(DirectHailDecline, 151, 8, 90, 18, "~Decline connection "),
    };
    return d;
}

win::DialogTemplate PhraseWindowTemplate() {
    win::DialogTemplate d;
    d.id = PhraseWindowId;
    d.title = "Double left click to send selection.  Right click for menu.";
    d.cx = 200;
    d.cy = 160;
    d.controls = {
        Make(win::ControlKind::ListBox, PhraseListBox, 0, 0, 200, 160, "",
             win::Sorted | win::VScroll | win::WordWrap),
    };
    return d;
}

win::MenuTemplate PhraseMenu() {
    win::MenuTemplate m;
    m.id = PhrasePopup;
    m.items = {
        {PopAddPhrase, "~Add record", win::MenuNone, {}},
        {PopEditPhrase, "~Edit record", win::MenuNone, {}},
        {PopDeletePhrase, "~Delete record", win::MenuNone, {}},
    };
    return m;
}

win::DialogTemplate PhraseTemplate(int id, std::string title) {
    win::DialogTemplate d;
    d.id = id;
    d.title = std::move(title);
    d.cx = 230;
    d.cy = 120;
    d.controls = {
        Label(PhraseLabel, 8, 102, 214, 12, "Enter favorite phrase"),
        Make(win::ControlKind::MultiLine, PhraseText, 8, 32, 214, 68, "", win::WordWrap | win::VScroll, {},
             PhraseTextLimit),
        Button(PhraseSave, 50, 8, 60, 18, "~Save", win::Default),
        Button(PhraseCancel, 120, 8, 60, 18, "~Cancel"),
    };
    return d;
}

}  // namespace

void RegisterAddonResources() {
    win::RegisterDialog(DirectHailTemplate());
    win::RegisterDialog(PhraseWindowTemplate());
    win::RegisterMenu(PhraseMenu());
    win::RegisterDialog(PhraseTemplate(AddPhraseDialogId, "Add a favorite phrase"));
    win::RegisterDialog(PhraseTemplate(EditPhraseDialogId, "Edit a favorite phrase"));
}

}  // namespace chat
