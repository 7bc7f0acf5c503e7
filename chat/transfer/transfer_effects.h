// SPDX-License-Identifier: MIT
#pragma once
// What the transfer engine does to the world beyond its sockets and files:
// the title bar, tones, pauses, a few window controls and boxes. The window
// adapter fills these in from the window layer and the sound layer; tests
// pass recorders. An empty function does nothing, except `sleep`, which then
// really sleeps, and `confirmReplace`, which then answers Cancel.
//
// Every function may be called from a worker thread, and from two threads at
// once (a worker and its animation).

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "chat/transfer/transfer_result.h"

namespace chat::transfer {

struct TransferEffects {
    std::function<void(const std::string&)> setTitle;
    // Puts back the title the program shows when nothing special happens.
    std::function<void()> restoreTitle;
    std::function<void(int frequencyHz, int ms)> beep;
    std::function<void(std::chrono::milliseconds)> sleep;

    // ListenButton enabled or not while a file connection is being set up.
    std::function<void(bool enabled)> enableListenButton;
    // "~Abort file transfer" disabled and "~Send file" enabled again.
    std::function<void()> transferMenusIdle;
    // A text put into LocalEntry ("Couldn't open socket!").
    std::function<void(const std::string&)> setLocalEntry;
    // "Could NOT connect!" flashed in the title bar.
    std::function<void()> connectFailureNotice;
    // A message box with a warning icon and OK; returns when it is dismissed.
    std::function<void(const std::string& caption, const std::string& text)> warningBox;
    // "File already exists!" with OK and Cancel: true for OK (replace).
    std::function<bool()> confirmReplace;
};

// What a file worker tells its owner, on the worker's thread. The worker
// writes no state of its own beyond its sockets: the owner decides what the
// report means.
struct WorkerReports {
    // The file connection stands (the attempt's animation has stopped).
    std::function<void()> connected;
    // The transfer is over: its outcome is known and shown. Called once.
    std::function<void(TransferResult result)> over;
};

// Calls to the effects that skip the empty ones.
namespace fx {
void SetTitle(const TransferEffects& e, const std::string& title);
void RestoreTitle(const TransferEffects& e);
void Beep(const TransferEffects& e, int frequencyHz, int ms);
void Sleep(const TransferEffects& e, std::chrono::milliseconds duration);
void EnableListenButton(const TransferEffects& e, bool enabled);
void TransferMenusIdle(const TransferEffects& e);
void SetLocalEntry(const TransferEffects& e, const std::string& text);
void ConnectFailureNotice(const TransferEffects& e);
void WarningBox(const TransferEffects& e, const std::string& caption, const std::string& text);
bool ConfirmReplace(const TransferEffects& e);
}  // namespace fx

}  // namespace chat::transfer
