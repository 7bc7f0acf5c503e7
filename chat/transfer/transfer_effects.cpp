// SPDX-License-Identifier: MIT
#include "chat/transfer/transfer_effects.h"

#include <thread>

namespace chat::transfer::fx {

// Passes each call on to the matching function in TransferEffects, on the calling thread, and
// skips the empty ones, so transfer code need not test them and an owner may fill in only those it
// wants.
void SetTitle(const TransferEffects& e, const std::string& title) {
    if (e.setTitle) e.setTitle(title);
}
void RestoreTitle(const TransferEffects& e) {
    if (e.restoreTitle) e.restoreTitle();
}
void Beep(const TransferEffects& e, int frequencyHz, int ms) {
    if (e.beep) e.beep(frequencyHz, ms);
}
void Sleep(const TransferEffects& e, std::chrono::milliseconds duration) {
    if (e.sleep) {
        e.sleep(duration);
    } else {
        // Without this fallback a loop paced by Sleep, such as RunTransferAnimation, would spin at
        // full speed until its flag is cleared.
        std::this_thread::sleep_for(duration);
    }
}
void EnableListenButton(const TransferEffects& e, bool enabled) {
    if (e.enableListenButton) e.enableListenButton(enabled);
}
void TransferMenusIdle(const TransferEffects& e) {
    if (e.transferMenusIdle) e.transferMenusIdle();
}
void SetLocalEntry(const TransferEffects& e, const std::string& text) {
    if (e.setLocalEntry) e.setLocalEntry(text);
}
void ConnectFailureNotice(const TransferEffects& e) {
    if (e.connectFailureNotice) e.connectFailureNotice();
}
void WarningBox(const TransferEffects& e, const std::string& caption, const std::string& text) {
    if (e.warningBox) e.warningBox(caption, text);
}
// Calling an empty std::function throws, and true would agree to replace a file without anyone
// being asked, so an unset question answers false.
bool ConfirmReplace(const TransferEffects& e) { return e.confirmReplace ? e.confirmReplace() : false; }

}  // namespace chat::transfer::fx
