// SPDX-License-Identifier: MIT
#pragma once
// How a file transfer ended.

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

}  // namespace chat::transfer
