// SPDX-License-Identifier: MIT
#pragma once
// How a file transfer ended.

#include <ostream>

namespace chat::transfer {

enum class TransferResult {
    Done,           // every byte arrived (receiving: and the file has its name)
    Cancelled,      // the user or the partner cancelled, or the worker was stopped
    Broken,         // the file connection closed or failed, or the partner broke the format
    FileNotOpened,  // sending: the file could not be opened
    FileFailed,     // the file could not be created, read, written or renamed
    KeptExisting,   // receiving: the user chose to keep an existing file
    NoSocket,       // the file connection could not be set up (socket, bind, listen)
    NotConnected,   // no partner connected in time, or the connection was refused
};

// The result by name, so that a failing test says what it got.
inline std::ostream& operator<<(std::ostream& out, TransferResult result) {
    switch (result) {
        case TransferResult::Done:
            return out << "Done";
        case TransferResult::Cancelled:
            return out << "Cancelled";
        case TransferResult::Broken:
            return out << "Broken";
        case TransferResult::FileNotOpened:
            return out << "FileNotOpened";
        case TransferResult::FileFailed:
            return out << "FileFailed";
        case TransferResult::KeptExisting:
            return out << "KeptExisting";
        case TransferResult::NoSocket:
            return out << "NoSocket";
        case TransferResult::NotConnected:
            return out << "NotConnected";
    }
    return out << "TransferResult(" << static_cast<int>(result) << ")";
}

}  // namespace chat::transfer
