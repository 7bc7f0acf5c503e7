// SPDX-License-Identifier: MIT
#pragma once
// The background colours of the two text areas of the main window. A colour
// the user chose is stored in the settings and shown as chosen. A fresh
// profile stores none (-1): the areas then show defaults that follow the
// desktop's palette, and a default is never written back as if chosen, so
// the profile stays fresh and follows the desktop when it changes.
//   light desktop: the typing area white, the conversation cyan;
//   dark desktop:  the typing area in the desktop's own colours, the
//                  conversation a dark cyan.

#include <cstdint>
#include <optional>

#include "platform/window/window.h"

namespace chat {

struct TextAreaBackgrounds {
    std::optional<std::uint32_t> local, remote;  // nullopt: the desktop's own
    bool operator==(const TextAreaBackgrounds&) const = default;
};

inline constexpr std::uint32_t DarkConversationBackground = 0x0F3B3B;

TextAreaBackgrounds DefaultTextAreaBackgrounds(bool darkDesktop);

// Main window start: the stored colours, or the defaults where none is stored.
void ShowTextAreaColors(win::Hwnd dialog);

// Reads the colours of a text area (LocalEntry or RemoteArea) back into the
// settings: a colour set on it is stored unless it is the default it started with.
void RememberTextAreaColors(win::Hwnd dialog, int id);

}  // namespace chat
