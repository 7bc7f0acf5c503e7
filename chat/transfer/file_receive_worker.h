// SPDX-License-Identifier: MIT
#pragma once
// The accepting side's worker: listens on the file port, takes the partner's
// file connection, runs FileReceiveLoop and shows the verdict.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "chat/transfer/transfer_effects.h"
#include "chat/transfer/transfer_result.h"
#include "platform/net/address.h"
#include "platform/net/socket.h"

namespace chat::transfer {

struct ReceiveJob {
    net::Ipv4Address localAddress;  // LocalAddress, refreshed just before
    int filePort = 0;               // FilePort; 0 takes any free port
    // The chat partner's address: the file connection is taken only from
    // there. Unset: the session's PartnerAddress at the time of the accept.
    std::optional<net::Ipv4Address> partner;
    std::string targetPath;      // the full path chosen in the accept dialog
    std::uint64_t size = 0;      // from the accepted offer
    bool beepOnSuccess = false;  // BeepFileReceivedOk
    bool beepOnFailure = false;  // BeepFileReceivedFailed
    // Called on the worker's thread once the file port listens, with the
    // port it listens on. Optional.
    std::function<void(int port)> onListening;
};

// The file connection comes from the chat partner: the same address, or any
// loopback address when the partner is on this machine (127.0.0.0/8).
bool IsPartnerConnection(net::Ipv4Address peer, net::Ipv4Address partner);

// Owns its listening and data sockets and its thread. Construction starts
// the worker, which runs the transfer animation while it waits for the
// partner (giving up after the animation's time-out; a caller from any other
// address is closed without a byte read, and the wait goes on), reports
// `connected` once the file connection stands, then receives the file, shows
// "File successfully received!" or "File transfer ABORTED!" with the matching
// tones, reports `over`, pauses 3000 ms and restores the title. A failure to
// set up the listener or to take the connection reports `over` before its
// notice. Every outcome reports `over` once and ends with `done`, both on the
// worker's thread (which must not destroy the worker from there).
//
// RequestStop (the abort command, the partner's cancel, disconnecting, or the
// destructor) cancels both sockets, so a waiting accept or read returns at
// once and the transfer ends as Cancelled with no partial file left.
class FileReceiveWorker {
public:
    using Completion = std::function<void(TransferResult)>;

    FileReceiveWorker(ReceiveJob job, WorkerReports reports, TransferEffects effects, Completion done);
    FileReceiveWorker(const FileReceiveWorker&) = delete;
    FileReceiveWorker& operator=(const FileReceiveWorker&) = delete;
    ~FileReceiveWorker() = default;  // the thread's destructor requests stop and joins

    void RequestStop() { thread_.request_stop(); }
    // True once `done` has returned.
    bool Finished() const { return finished_.load(); }

private:
    void Run(std::stop_token stop);
    TransferResult Transfer(std::stop_token stop);
    TransferResult SetupFailed(std::string_view title, std::chrono::milliseconds pause, TransferResult result,
                               std::stop_token stop);
    void Over(TransferResult result);

    ReceiveJob job_;
    WorkerReports reports_;
    TransferEffects effects_;
    Completion done_;
    net::CancellableSocket listen_;  // declared before the thread: they outlive it
    net::CancellableSocket data_;
    std::atomic<int> connecting_{1};  // the attempt's animation runs while it is set
    std::atomic<int> cancelled_{0};   // set by RequestStop: the receive loop ends after its chunk
    bool overReported_ = false;       // the worker's thread only
    std::atomic<bool> finished_{false};
    std::jthread thread_;
};

}  // namespace chat::transfer
