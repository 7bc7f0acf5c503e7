// SPDX-License-Identifier: MIT
#pragma once
// Short forms for writing dialog templates as data.

#include <cstdint>
#include <string>

#include "platform/window/window.h"

namespace chat::res {

// Builds the control entries of a dialog template, so that a dialog can be written as a list of
// short rows. Each helper fixes the control kind and passes its arguments to Make, which hands
// them to win::MakeControl. Text and font are taken by value and moved along that path.
constexpr int NoId = -1;  // static texts and group boxes nobody addresses

inline win::ControlTemplate Make(win::ControlKind kind, int id, int x, int y, int cx, int cy,
                                 std::string text, std::uint32_t style = win::None, std::string font = {},
                                 int limit = 0) {
    return win::MakeControl(kind, id, x, y, cx, cy, std::move(text), style, std::move(font), limit);
}
inline win::ControlTemplate Label(int id, int x, int y, int cx, int cy, std::string text,
                                  std::uint32_t style = win::None, std::string font = {}) {
    return Make(win::ControlKind::Static, id, x, y, cx, cy, std::move(text), style, std::move(font));
}
inline win::ControlTemplate Button(int id, int x, int y, int cx, int cy, std::string text,
                                   std::uint32_t style = win::None, std::string font = {}) {
    return Make(win::ControlKind::Button, id, x, y, cx, cy, std::move(text), style, std::move(font));
}
// A style passed here replaces the default instead of adding to it, so a caller with a style of
// its own must include win::AutoCheck to keep it.
inline win::ControlTemplate CheckBox(int id, int x, int y, int cx, int cy, std::string text,
                                     std::uint32_t style = win::AutoCheck) {
    return Make(win::ControlKind::CheckBox, id, x, y, cx, cy, std::move(text), style);
}
inline win::ControlTemplate Radio(int id, int x, int y, int cx, int cy, std::string text,
                                  std::uint32_t style = win::AutoCheck) {
    return Make(win::ControlKind::RadioButton, id, x, y, cx, cy, std::move(text), style);
}
// Takes no id: every group box gets NoId, so an id cannot tell two of them apart.
inline win::ControlTemplate Group(int x, int y, int cx, int cy, std::string text) {
    return Make(win::ControlKind::GroupBox, NoId, x, y, cx, cy, std::move(text));
}
// Starts with empty text. The limit comes before the style: a sixth argument of 40 sets the limit
// and leaves the style at win::None.
inline win::ControlTemplate Entry(int id, int x, int y, int cx, int cy, int limit,
                                  std::uint32_t style = win::None) {
    return Make(win::ControlKind::Entry, id, x, y, cx, cy, {}, style, {}, limit);
}

}  // namespace chat::res
