// SPDX-License-Identifier: MIT
#pragma once
// The offering side of the file connection: send the chunks, several ahead
// of their acknowledgements, and show the progress.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "chat/transfer/transfer_effects.h"
#include "chat/transfer/transfer_result.h"
#include "platform/net/socket.h"

namespace chat::transfer {

// Chunks the offering side keeps in flight by default: 4 MiB, a round trip's
// worth of bytes at 100 Mbit/s and 300 ms, or at 1 Gbit/s and 30 ms, and as
// much as Linux lets a socket's send buffer grow to by itself
// (net.ipv4.tcp_wmem). Measured: 2 MiB already fills 100 Mbit/s at 50 ms,
// but holds a link of 10 ms without a rate limit to half of what 4 MiB
// reaches; on one machine 4 MiB is as fast as 2 MiB.
inline constexpr std::size_t DefaultSendWindow = 512;

// Sends the first `size` bytes of the file at `path` over `socket`, as
// offered, keeping up to `window` chunks (at least 1) sent and not yet
// acknowledged. The accepting side reads no further than the chunk it is
// filling and acknowledges each chunk, so on the wire this is the same
// exchange as sending each chunk after the acknowledgement of the one
// before; it only spares the wait of a round trip per chunk. Every
// acknowledgement is read and checked, collected over as many reads as it
// comes in; anything other than the 10 acknowledgement bytes, or the
// connection closing before the last one, is Broken, and nothing more is
// sent. "Pct. sent : N%" counts acknowledged chunks and is shown whenever N
// changes.
//
// Done only once the last chunk is acknowledged: bytes handed to the network
// are not yet a received file. A file that yields fewer bytes than offered is
// FileFailed (the caller's close of the connection then ends the accepting
// side). The loop ends early when the socket is cancelled or
// `transferCancelled` is set (Cancelled).
//
// A file of 0 bytes has no chunks: nothing is sent, and the loop waits for
// the accepting side to close the connection (Done), or for a cancel.
TransferResult FileSendLoop(net::CancellableSocket& socket, const std::string& path, std::uint64_t size,
                            const std::atomic<int>& transferCancelled, const TransferEffects& effects,
                            std::size_t window = DefaultSendWindow);

}  // namespace chat::transfer
