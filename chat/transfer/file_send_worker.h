// SPDX-License-Identifier: MIT
#pragma once
// The offering side's worker: connects to the partner's file port once the
// offer was accepted, runs FileSendLoop and shows the verdict.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "chat/transfer/transfer_effects.h"
#include "chat/transfer/transfer_result.h"
#include "platform/net/address.h"
#include "platform/net/socket.h"

namespace chat::transfer {

struct SendJob {
    net::Ipv4Address partnerAddress;  // PartnerAddress
    int filePort = 0;                 // FilePort, 1..65535
    std::string path;                 // OutgoingFilePath
    std::uint64_t size = 0;           // OutgoingFileSize, as offered
    bool beepOnSuccess = false;       // BeepFileSentOk
    bool beepOnFailure = false;       // BeepFileSentFailed
};

// Owns its file socket and its thread. Its owner starts it once the decision
// wait animation has stopped writing the title bar. It runs the transfer
// animation while it connects (giving up after the animation's time-out:
// "Could NOT connect!"), reports `connected` once the file connection stands,
// then sends the file, shows "File was successfully sent!" or "File transfer
// was ABORTED!" with the matching tones, pauses 3000 ms and restores the
// title. Every outcome ends with `over` and then `done`, both on the
// worker's thread (which must not destroy the worker from there).
//
// RequestStop (the abort command, the partner's cancel, disconnecting, or the
// destructor) cancels the socket, so a waiting connect or read returns at
// once and the transfer ends as Cancelled.
class FileSendWorker {
public:
    using Completion = std::function<void(TransferResult)>;

    FileSendWorker(SendJob job, WorkerReports reports, TransferEffects effects, Completion done);
    FileSendWorker(const FileSendWorker&) = delete;
    FileSendWorker& operator=(const FileSendWorker&) = delete;
    ~FileSendWorker() = default;  // the thread's destructor requests stop and joins

    void RequestStop() { thread_.request_stop(); }
    bool Finished() const { return finished_.load(); }

private:
    void Run(std::stop_token stop);
    TransferResult Transfer(std::stop_token stop);

    SendJob job_;
    WorkerReports reports_;
    TransferEffects effects_;
    Completion done_;
    net::CancellableSocket data_;     // declared before the thread: it outlives it
    std::atomic<int> connecting_{1};  // the attempt's animation runs while it is set
    std::atomic<int> cancelled_{0};   // set by RequestStop: the send loop ends after its chunk
    std::atomic<bool> finished_{false};
    std::jthread thread_;
};

}  // namespace chat::transfer
