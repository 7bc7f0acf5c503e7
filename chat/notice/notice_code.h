// SPDX-License-Identifier: MIT
#pragma once
// The codes of the title-bar notices, apart from the notices themselves, so
// that code which only names an outcome (the hail formats) needs no player.

namespace chat {

// Codes of the notices. Callers keep these numbers: never renumber.
enum class NoticeCode : int {
    HailRefused = 0,
    HailSent = 1,
    TransferRejected = 4,
    ReceivePortInUse = 7,
    DirectHailSent = 8,
    NotMonitoring = 9,
};

}  // namespace chat
