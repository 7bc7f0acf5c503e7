// SPDX-License-Identifier: MIT
#pragma once
// The offering side of the file connection: send the chunks, each one after
// the acknowledgement of the one before, and show the progress.

#include <atomic>
#include <cstdint>
#include <string>

#include "chat/transfer/transfer_effects.h"
#include "chat/transfer/transfer_result.h"
#include "platform/net/socket.h"

namespace chat::transfer {

// Sends the first `size` bytes of the file at `path` over `socket`, as
// offered: chunk 1 at once, every further chunk after the acknowledgement of
// the one before. "Pct. sent : N%" is shown after each chunk whenever N
// changes. The acknowledgement is collected over as many reads as it comes
// in; anything other than the 10 acknowledgement bytes is Broken.
//
// Done only once the last chunk is acknowledged: bytes handed to the network
// are not yet a received file. A file that yields fewer bytes than offered is
// FileFailed (the caller's close of the connection then ends the accepting
// side). The loop ends early when the socket is cancelled or
// `transferCancelled` is set after a chunk (Cancelled), or a read ends the
// connection (Broken).
//
// A file of 0 bytes has no chunks: nothing is sent, and the loop waits for
// the accepting side to close the connection (Done), or for a cancel.
TransferResult FileSendLoop(net::CancellableSocket& socket, const std::string& path, std::uint64_t size,
                            const std::atomic<int>& transferCancelled, const TransferEffects& effects);

}  // namespace chat::transfer
