// SPDX-License-Identifier: MIT
#pragma once
// The subclassed text areas of the main window: Enter in LocalEntry sends the
// line, a right click opens the area's popup menu, a font or colour set on an
// area is remembered in the settings.

#include "platform/window/window.h"

namespace chat {

// Key presses, right clicks and presentation changes of LocalEntry and
// RemoteArea. Returns 0 when the input was handled, non-zero to let the
// control have it.
std::intptr_t TextFieldInput(win::Hwnd dialog, const win::Message& m);

// The font, background or text colour of LocalEntry or RemoteArea chosen in
// a font or colour dialog; remembered like one set any other way.
enum class FieldLook { Font, Background, Foreground };
void ChooseFieldLook(win::Hwnd dialog, int id, FieldLook look);

}  // namespace chat
