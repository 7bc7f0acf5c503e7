// SPDX-License-Identifier: MIT
#include "chat/transfer/transfer_window.h"

#include <thread>

#include "chat/resources/resources.h"
#include "chat/session/session_window.h"
#include "chat/transfer/transfer_texts.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/status_window.h"
#include "platform/sound/tone.h"
#include "shared/message_boxes.h"

namespace chat {

// Binds the transfer's effects to the real main window, the tone player and the clock. The lambdas
// capture nothing and read the window handles each time they run, so the returned object can be
// copied to worker threads and follows the window as it comes and goes. Title and item texts go
// through the status window functions, which do nothing without a window.
transfer::TransferEffects WindowTransferEffects() {
    transfer::TransferEffects fx;
    fx.setTitle = [](const std::string& text) { SetTitleBar(text); };
    fx.restoreTitle = [] { ShowTitle(); };
    fx.beep = [](int frequencyHz, int ms) { sound::Beep(frequencyHz, ms); };
    fx.sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
    fx.enableListenButton = [](bool enabled) { EnableMainItem(ListenButton, enabled); };
    fx.transferMenusIdle = [] {
        // The handle is read once, so both menu items change in the same frame window even if
        // MainFrame is reset in between.
        if (const win::Hwnd frame = MainFrame; frame != win::NoWindow) {
            win::EnableMenuItem(frame, CmdAbortTransfer, false);
            win::EnableMenuItem(frame, CmdSendFile, true);
        }
    };
    fx.setLocalEntry = [](const std::string& text) { SetMainItemText(LocalEntry, text); };
    fx.connectFailureNotice = [] { PlaySessionNotice(SessionNotice::ConnectFailed); };
    fx.warningBox = [](const std::string& caption, const std::string& text) {
        WarningBox(MainDialog, caption, text);
    };
    fx.confirmReplace = [] {
        // The calling worker waits here for the answer. Only OK permits the replacement; any other
        // result of the box counts as a refusal.
        return win::MessageBox(MainDialog, std::string(transfer::texts::ExistsCaption),
                               std::string(transfer::texts::ExistsQuestion),
                               win::BoxOkCancel | win::BoxIconWarning) == win::BoxResultOk;
    };
    return fx;
}

}  // namespace chat
