// SPDX-License-Identifier: MIT
#include "chat/session/transfer_hooks.h"

#include <mutex>

namespace chat {
namespace {

// Keeps one process-wide set of transfer hooks behind a mutex and hands out copies, so a hook is
// called without the lock held.
std::mutex hooksMutex;
TransferHooks& Hooks() {
    static TransferHooks hooks;
    return hooks;
}

}  // namespace

void SetTransferHooks(TransferHooks hooks) {
    std::lock_guard lock(hooksMutex);
    Hooks() = std::move(hooks);
}

TransferHooks CurrentTransferHooks() {
    std::lock_guard lock(hooksMutex);
    return Hooks();
}

}  // namespace chat
