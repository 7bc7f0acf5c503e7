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
    return InfoBoxProc(dialog, m, {50, 120}, 1002, [dialog] { win::SetItemText(dialog, 1000, VersionText); });
}

std::intptr_t CurrentAddressProc(win::Hwnd dialog, const win::Message& m) {
    return InfoBoxProc(dialog, m, {50, 70}, 1001, [dialog] {
        RefreshLocalAddress(LocalAddress);
        win::SetItemText(dialog, 1000, LocalAddress.Get());
    });
}

}  // namespace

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
