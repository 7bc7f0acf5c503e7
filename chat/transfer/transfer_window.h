// SPDX-License-Identifier: MIT
#pragma once
// The file transfer's effects in the real main window, with real tones and
// time.

#include <functional>

#include "chat/transfer/transfer_effects.h"

namespace chat {

transfer::TransferEffects WindowTransferEffects();

}  // namespace chat
