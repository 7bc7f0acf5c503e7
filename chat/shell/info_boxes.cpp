// SPDX-License-Identifier: MIT
// The About box (dialog 257) and the "Current IP address" box (dialog 269).

#include "chat/resources/resources.h"
#include "chat/shell/local_address.h"
#include "chat/shell/main_window.h"
#include "chat/shell/program_state.h"
#include "shared/dialog_frame.h"
#include "shared/placement.h"

namespace chat {
namespace {

constexpr char VersionText[] = "Vantrel ver. 0.994";

std::intptr_t AboutProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(dialog, dialog, m);
            PlaceNearOwner(dialog, 50, 120);
            win::SetItemText(dialog, 1000, VersionText);
            return 0;
        case win::Msg::Command:
            if (m.p1 == 1002) win::PostClose(dialog);
            return 0;
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

std::intptr_t CurrentAddressProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(dialog, dialog, m);
            PlaceNearOwner(dialog, 50, 70);
            RefreshLocalAddress(LocalAddress);
            win::SetItemText(dialog, 1000, LocalAddress.Get());
            return 0;
        case win::Msg::Command:
            if (m.p1 == 1001) win::PostClose(dialog);
            return 0;
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

}  // namespace

void AboutBox(win::Hwnd owner) {
    const win::Hwnd dialog = OpenDialog(owner, AboutDialogId, AboutProc, nullptr);
    if (dialog != win::NoWindow) win::ProcessDialog(dialog);
}

void CurrentAddressBox(win::Hwnd owner) {
    const win::Hwnd dialog = OpenDialog(owner, CurrentAddressDialogId, CurrentAddressProc, nullptr);
    if (dialog != win::NoWindow) win::ProcessDialog(dialog);
}

}  // namespace chat
