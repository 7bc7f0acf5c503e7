// SPDX-License-Identifier: MIT
#pragma once
// The accepting side of the file connection: receive the chunks, write them,
// acknowledge each one, show the progress.

#include <atomic>
#include <cstdint>
#include <string>

#include "chat/transfer/transfer_effects.h"
#include "chat/transfer/transfer_result.h"
#include "platform/net/socket.h"

namespace chat::transfer {

// Receives a file of `size` bytes from `socket` into `targetPath`.
//
// The bytes go into a new temporary file beside the target (PartialPath: an
// existing file of that name is never touched; the next free attempt is
// used), which is renamed onto the target only after the whole size arrived.
// Every other outcome removes the temporary file, so nothing partial is ever
// left under either name.
//
// When the target exists at the start, `confirmReplace` asks: Cancel receives
// nothing and keeps the file (KeptExisting); OK keeps it until the complete
// file replaces it. A target that appears while the file comes in is asked
// about the same way before the rename.
//
// Each chunk is read in full (no read asks for more than the chunk still
// misses), written and acknowledged; "Pct. received : N%" is shown whenever
// N changes. The loop ends early when a read ends the connection (Broken),
// the socket is cancelled or `transferCancelled` is set after a chunk
// (Cancelled). A file of 0 bytes has no chunks: the empty file is made and
// Done returned at once; the caller then closes the connection, which ends
// the sending side.
TransferResult FileReceiveLoop(net::CancellableSocket& socket, const std::string& targetPath,
                               std::uint64_t size, const std::atomic<int>& transferCancelled,
                               const TransferEffects& effects);

}  // namespace chat::transfer
