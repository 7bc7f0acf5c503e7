// SPDX-License-Identifier: MIT
#include "tools/render/test_dialog.h"

#include "platform/window/window.h"

namespace render {

// Builds a dialog template in a local value, appending its controls one by one through a small
// helper, then hands the finished template to the window layer under TestDialogId.
void RegisterTestDialog() {
    using win::ControlKind;
    win::DialogTemplate t;
    t.id = TestDialogId;
    t.title = "Render test dialog";
    t.cx = 220;
    t.cy = 150;
    // Captures t by reference, so controls are stored in the order of the calls below.
    auto add = [&t](int id, ControlKind kind, int x, int y, int cx, int cy, const char* text,
                    std::uint32_t style = win::None) {
        t.controls.push_back(win::MakeControl(kind, id, x, y, cx, cy, text, style));
    };
    add(1000, ControlKind::Static, 8, 134, 204, 8, "Static text: every kind of control once.");
    // Spans x 6 to 106 and y 76 to 130, enclosing the next three controls (y 84 to 118); move them
    // together.
    add(1001, ControlKind::GroupBox, 6, 76, 100, 54, "Group box");
    add(1002, ControlKind::CheckBox, 12, 108, 88, 10, "~Check box", win::AutoCheck);
    add(1003, ControlKind::RadioButton, 12, 96, 88, 10, "Radio ~one", win::AutoCheck | win::Group);
    add(1004, ControlKind::RadioButton, 12, 84, 88, 10, "Radio ~two", win::AutoCheck);
    add(1005, ControlKind::Entry, 112, 116, 100, 10, "entry field");
    add(1006, ControlKind::SpinButton, 112, 100, 50, 12, "");
    add(1007, ControlKind::ListBox, 112, 40, 100, 54, "", win::VScroll);
    add(1008, ControlKind::MultiLine, 6, 26, 100, 46, "multi-line\nentry field",
        win::VScroll | win::WordWrap);
    add(1009, ControlKind::Button, 6, 6, 50, 14, "~OK", win::Default);
    add(1010, ControlKind::Button, 60, 6, 50, 14, "Cancel");
    // Moves t away, so every add call must come before this.
    win::RegisterDialog(std::move(t));
}

}  // namespace render
