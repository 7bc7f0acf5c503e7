// SPDX-License-Identifier: MIT
#pragma once
// The codes of the title-bar notices, apart from the notices themselves, so
// that code which only names an outcome (the hail formats) needs no player.

#include <ostream>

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

// The code by name, so that a failing test says what it got.
inline std::ostream& operator<<(std::ostream& out, NoticeCode code) {
    switch (code) {
        case NoticeCode::HailRefused:
            return out << "HailRefused";
        case NoticeCode::HailSent:
            return out << "HailSent";
        case NoticeCode::TransferRejected:
            return out << "TransferRejected";
        case NoticeCode::ReceivePortInUse:
            return out << "ReceivePortInUse";
        case NoticeCode::DirectHailSent:
            return out << "DirectHailSent";
        case NoticeCode::NotMonitoring:
            return out << "NotMonitoring";
    }
    return out << "NoticeCode(" << static_cast<int>(code) << ")";
}

}  // namespace chat
