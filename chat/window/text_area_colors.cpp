// SPDX-License-Identifier: MIT
#include "chat/window/text_area_colors.h"

#include "chat/resources/resources.h"
#include "chat/state/settings.h"

namespace chat {
namespace {

// The defaults shown at start (GUI thread only).
TextAreaBackgrounds shownDefaults;

// Sets the stored colour if there is one, else the fallback. Only a fallback that was really set
// goes into shownDefault, which RememberTextAreaColors later compares with the control.
void ShowBackground(win::Hwnd control, std::int32_t stored, const std::optional<std::uint32_t>& fallback,
                    std::optional<std::uint32_t>& shownDefault) {
    // Cleared first because shownDefaults outlives the call: a default left from an earlier
    // showing would keep an equal chosen colour from being stored.
    shownDefault.reset();
    // Any negative value means none stored; 0 is black, a valid choice.
    if (stored >= 0) {
        win::SetColorRgb(control, win::PresParam::Background, static_cast<std::uint32_t>(stored));
    } else if (fallback) {
        win::SetColorRgb(control, win::PresParam::Background, *fallback);
        shownDefault = fallback;
    }
}

void ShowForeground(win::Hwnd control, std::int32_t stored) {
    if (stored >= 0)
        win::SetColorRgb(control, win::PresParam::Foreground, static_cast<std::uint32_t>(stored));
}

}  // namespace

TextAreaBackgrounds DefaultTextAreaBackgrounds(bool darkDesktop) {
    // With no local default, ShowBackground leaves the typing area untouched, and any background
    // found on it later counts as chosen.
    if (darkDesktop) return {std::nullopt, DarkConversationBackground};
    return {win::ColorIndexToRgb(-2), win::ColorIndexToRgb(5)};  // white, cyan
}

void ShowTextAreaColors(win::Hwnd dialog) {
    const TextAreaBackgrounds defaults = DefaultTextAreaBackgrounds(win::DesktopIsDark());
    const win::Hwnd local = win::Control(dialog, LocalEntry);
    const win::Hwnd remote = win::Control(dialog, RemoteArea);
    ShowBackground(local, Settings.LocalBackColor, defaults.local, shownDefaults.local);
    ShowForeground(local, Settings.LocalForeColor);
    ShowBackground(remote, Settings.RemoteBackColor, defaults.remote, shownDefaults.remote);
    ShowForeground(remote, Settings.RemoteForeColor);
}

void RememberTextAreaColors(win::Hwnd dialog, int id) {
    const bool isLocal = id == LocalEntry;
    const win::Hwnd control = win::Control(dialog, id);
    const std::optional<std::uint32_t>& startedWith = isLocal ? shownDefaults.local : shownDefaults.remote;
    // On a dark desktop the conversation starts with 0x0F3B3B: reading that back leaves the
    // setting at -1, while 0x102030 is stored. The mask keeps the stored number non-negative, as
    // ShowBackground expects of a chosen colour.
    if (const auto back = win::PresColor(control, win::PresParam::Background);
        back && (!startedWith || *back != *startedWith)) {
        (isLocal ? Settings.LocalBackColor : Settings.RemoteBackColor) =
            static_cast<std::int32_t>(*back & 0xffffff);
    }
    // Foregrounds have no default, so any colour set on the control is stored.
    if (const auto fore = win::PresColor(control, win::PresParam::Foreground)) {
        (isLocal ? Settings.LocalForeColor : Settings.RemoteForeColor) =
            static_cast<std::int32_t>(*fore & 0xffffff);
    }
}

}  // namespace chat
