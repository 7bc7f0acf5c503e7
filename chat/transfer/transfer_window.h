// SPDX-License-Identifier: MIT
#pragma once
// The file transfer's effects in the real main window, with real tones and
// time, and the program's one set of transfer flags.

#include <functional>

#include "chat/transfer/transfer_effects.h"

namespace chat {

// `waitForDecision` returns once the decision wait animation has stopped
// writing the title bar.
transfer::TransferEffects WindowTransferEffects(std::function<void()> waitForDecision);
transfer::TransferFlags ProgramTransferFlags();

}  // namespace chat
