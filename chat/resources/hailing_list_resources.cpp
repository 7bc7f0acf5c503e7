// SPDX-License-Identifier: MIT
// The hailing address list (dialog 258) with its popup menu 21051, and the
// dialogs that add (259) and edit (759) a record.

#include "chat/resources/resources.h"
#include "chat/resources/template_builders.h"

namespace chat {
namespace {

using namespace res;

// Describes the address list window, its popup menu and the record dialogs as plain template
// values, then hands them to the window layer. Each builder fills a local template and returns it,
// and RegisterHailingListResources passes the results on. Adding and editing share one builder, so
// the two dialogs differ in id and title alone and use the same control ids.
win::DialogTemplate HailingListTemplate() {
    win::DialogTemplate d;
    d.id = HailingListDialogId;
    d.title = "Vantrel hailing address list";
    d.cx = 240;
    d.cy = 190;
    // The buttons fill the 240 width with gaps of 4: 4 to 74, 78 to 148 and 152 to 236. A wider
    // caption has to take its room from a neighbour.
    d.controls = {
        Make(win::ControlKind::ListBox, HailingNames, 4, 84, 232, 102, "", win::Sorted | win::VScroll),
        Label(NoId, 4, 72, 232, 10, "Note to send with the hail:"),
        Make(win::ControlKind::MultiLine, HailingNote, 4, 26, 232, 46, "", win::WordWrap | win::VScroll, {},
             HailingNoteLimit),
        Button(BusyNowButton, 4, 4, 70, 18, "~Busy now ..."),
        Button(BusyNow2Button, 78, 4, 70, 18, "B~usy now 2 ..."),
        Button(ListenForButton, 152, 4, 84, 18, "I will ~listen for ..."),
    };
    return d;
}

win::MenuTemplate HailingListMenu() {
    win::MenuTemplate m;
    m.id = HailingListPopup;
    // The empty braces that end an item are its submenu, so these three are plain commands.
    m.items = {
        {PopAddRecord, "~Add record", win::MenuNone, {}},
        {PopEditRecord, "~Edit record", win::MenuNone, {}},
        {PopDeleteRecord, "~Delete record", win::MenuNone, {}},
    };
    return m;
}

win::DialogTemplate RecordTemplate(int id, std::string title) {
    win::DialogTemplate d;
    d.id = id;
    d.title = std::move(title);
    d.cx = 230;
    d.cy = 130;
    // The remark's 499 stands in the argument place where the hailing note passes
    // HailingNoteLimit.
    d.controls = {
        Label(NoId, 8, 110, 60, 12, "Name"),
        Entry(RecordName, 70, 110, 152, 12, 260),
        Label(NoId, 8, 94, 60, 12, "E-mail address"),
        Entry(RecordAddress, 70, 94, 152, 12, 260),
        Label(NoId, 8, 80, 60, 12, "Remark"),
        Make(win::ControlKind::MultiLine, RecordRemark, 8, 32, 214, 48, "", win::WordWrap | win::VScroll, {},
             499),
        Button(RecordSave, 50, 8, 60, 18, "~Save", win::Default),
        Button(RecordCancel, 120, 8, 60, 18, "~Cancel"),
    };
    return d;
}

}  // namespace

// RecordTemplate runs twice because each dialog id needs a template of its own.
void RegisterHailingListResources() {
    win::RegisterDialog(HailingListTemplate());
    win::RegisterMenu(HailingListMenu());
    win::RegisterDialog(RecordTemplate(AddRecordDialogId, "Add a new record"));
    win::RegisterDialog(RecordTemplate(EditRecordDialogId, "Edit a record"));
}

}  // namespace chat
