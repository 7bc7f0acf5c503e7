// SPDX-License-Identifier: MIT
#include "chat/transfer/text_fields.h"

#include "chat/resources/resources.h"
#include "chat/session/sender.h"
#include "chat/state/settings.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/text_area_colors.h"

namespace chat {
namespace {

// Links the two text areas to the saved settings. ChooseFieldLook only changes the control; the
// PresParamChanged message that follows reaches TextFieldInput, which calls RememberLook to copy
// font and colours into Settings and save them, so a look set by other means takes the same path.
// RememberLook takes any id but LocalEntry for the conversation area, so its caller checks the id
// first.
void RememberLook(win::Hwnd dialog, int id) {
    const win::Hwnd control = win::Control(dialog, id);
    const bool local = id == LocalEntry;
    (local ? Settings.LocalFont : Settings.RemoteFont).Set(win::FontName(control));
    RememberTextAreaColors(dialog, id);
    SaveSettings();
}

}  // namespace

void ChooseFieldLook(win::Hwnd dialog, int id, FieldLook look) {
    const win::Hwnd control = win::Control(dialog, id);
    if (control == win::NoWindow) return;
    const std::string field = id == LocalEntry ? "typing area" : "conversation";
    if (look == FieldLook::Font) {
        // A dialog that returns no font leaves the control as it is, so nothing is saved either.
        if (const auto font = win::FontDialog(dialog, "Font of the " + field, win::FontName(control)))
            win::SetFontName(control, *font);
        return;
    }
    const win::PresParam which =
        look == FieldLook::Background ? win::PresParam::Background : win::PresParam::Foreground;
    // The colour dialog starts from the control's present colour; a control that has none set
    // starts from colour index -2 for the background or -1 for the text.
    const std::uint32_t current =
        win::PresColor(control, which)
            .value_or(win::ColorIndexToRgb(which == win::PresParam::Background ? -2 : -1));
    const std::string what =
        look == FieldLook::Background ? "Background colour of the " : "Text colour of the ";
    if (const auto rgb = win::ColorDialog(dialog, what + field, current))
        win::SetColorRgb(control, which, *rgb);
}

std::intptr_t TextFieldInput(win::Hwnd dialog, const win::Message& m) {
    const int id = static_cast<int>(m.p1);
    switch (m.msg) {
        case win::Msg::Char:
            // Either key sends the line, and the 0 keeps it from the control, which would
            // otherwise handle the key as well.
            if (id == LocalEntry && (m.p2 == win::KeyReturn || m.p2 == win::KeyEnter)) {
                SendTypedText();
                return 0;
            }
            return 1;
        case win::Msg::ContextMenu:
            if (id == LocalEntry) win::ShowPopupMenu(LocalEntryPopup);
            if (id == RemoteArea) win::ShowPopupMenu(RemoteAreaPopup);
            return 0;
        case win::Msg::PresParamChanged:
            // The change is recorded here and still passed on with 1, so the control also gets to
            // act on it.
            if (id == LocalEntry || id == RemoteArea) RememberLook(dialog, id);
            return 1;
        default:
            return 1;
    }
}

}  // namespace chat
