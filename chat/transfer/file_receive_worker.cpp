// SPDX-License-Identifier: MIT
#include "chat/transfer/file_receive_worker.h"

#include "chat/state/connection_state.h"
#include "chat/transfer/attempt_animation.h"
#include "chat/transfer/file_receive_loop.h"
#include "chat/transfer/transfer_texts.h"

namespace chat::transfer {

namespace {

// Receives one offered file on a thread of its own. Run calls Transfer, which listens, accepts the
// partner, hands the connection to FileReceiveLoop and shows the verdict. A stop request cancels
// both sockets and sets cancelled_, which the receive loop also polls. However Transfer ends, Run
// closes the sockets, reports the result and sets finished_ last.
bool IsLoopback(net::Ipv4Address address) { return (address.value >> 24) == 127; }

}  // namespace

bool IsPartnerConnection(net::Ipv4Address peer, net::Ipv4Address partner) {
    return peer == partner || (IsLoopback(peer) && IsLoopback(partner));
}

FileReceiveWorker::FileReceiveWorker(ReceiveJob job, WorkerReports reports, TransferEffects effects,
                                     Completion done)
    : job_(std::move(job)),
      reports_(std::move(reports)),
      effects_(std::move(effects)),
      done_(std::move(done)) {
    // Started in the body, once the fields Run uses have been set.
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void FileReceiveWorker::Over(TransferResult result) {
    // Only the first result is reported, so Run can call this again after Transfer has already
    // done so.
    if (overReported_) return;
    overReported_ = true;
    if (reports_.over) reports_.over(result);
}

void FileReceiveWorker::Run(std::stop_token stop) {
    TransferResult result = TransferResult::Cancelled;
    {
        // Its destructor waits for a callback in progress, so leaving this block ensures that no
        // Cancel runs while the sockets are closed below.
        std::stop_callback cancel(stop, [this] {
            cancelled_.store(1);
            listen_.Cancel();
            data_.Cancel();
        });
        result = Transfer(stop);
    }
    listen_.Close();
    data_.Shutdown();
    data_.Close();
    Over(result);
    if (done_) done_(result);
    finished_.store(true);
}

TransferResult FileReceiveWorker::SetupFailed(std::string_view title, std::chrono::milliseconds pause,
                                              TransferResult result, std::stop_token stop) {
    // Reported before the pause, so the owner does not wait for the title to be restored.
    Over(result);
    fx::TransferMenusIdle(effects_);
    fx::SetTitle(effects_, std::string(title));
    PauseUnlessStopped(effects_, pause, stop);
    fx::RestoreTitle(effects_);
    return result;
}

TransferResult FileReceiveWorker::Transfer(std::stop_token stop) {
    AttemptAnimation animation(effects_, connecting_, listen_);

    if (!listen_.Open() || !listen_.SetReuseAddress()) {
        animation.Stop();
        return SetupFailed(texts::NoSocket, pauses::SocketFailure, TransferResult::NoSocket, stop);
    }
    // A stop requested or a time-out before the socket was open had nothing
    // to cancel.
    animation.Opened();
    if (stop.stop_requested()) listen_.Cancel();
    if (!listen_.Bind(job_.localAddress, job_.filePort)) {
        animation.Stop();
        return SetupFailed(texts::NoBind, pauses::SocketFailure, TransferResult::NoSocket, stop);
    }
    if (!listen_.Listen(1)) {
        animation.Stop();
        return SetupFailed(texts::NoListen, pauses::SocketFailure, TransferResult::NoSocket, stop);
    }
    // Called after Listen, so the port reported already takes connections.
    if (job_.onListening) job_.onListening(listen_.LocalPort());

    // Only the partner's connection is taken; anybody else who knocks first
    // is closed unread and the wait goes on (until the animation's time-out).
    // Without a partner address nobody is taken.
    const std::optional<net::Ipv4Address> partner =
        job_.partner ? job_.partner : net::ParseDotted(PartnerAddress.Get());
    net::IoStatus accepted = net::IoStatus::Failed;
    for (;;) {
        net::Ipv4Address peer;
        accepted = listen_.Accept(data_, &peer);
        if (accepted != net::IoStatus::Ok || (partner && IsPartnerConnection(peer, *partner))) break;
        // Closed so that data_ is free for the next Accept.
        data_.Close();
    }
    // Ends the time-out before listen_ is closed and keeps the animation from overwriting the
    // titles set below.
    animation.Stop();
    listen_.Shutdown();
    listen_.Close();
    if (accepted != net::IoStatus::Ok) {
        return SetupFailed(texts::NoAccept, pauses::AcceptFailure,
                           stop.stop_requested() ? TransferResult::Cancelled : TransferResult::NotConnected,
                           stop);
    }
    // The accepted socket is new: a stop requested before it existed is
    // carried over to it.
    if (stop.stop_requested()) data_.Cancel();
    if (reports_.connected) reports_.connected();
    fx::SetTitle(effects_, std::string(texts::Negotiating));

    const TransferResult result = FileReceiveLoop(data_, job_.targetPath, job_.size, cancelled_, effects_);

    const Verdict verdict = VerdictFor(Side::Receiving, result);
    fx::SetTitle(effects_, std::string(verdict.title));
    if (verdict.success ? job_.beepOnSuccess : job_.beepOnFailure) {
        for (const Tone& tone : verdict.tones) fx::Beep(effects_, tone.frequencyHz, tone.ms);
    }
    Over(result);
    data_.Shutdown();
    data_.Close();
    PauseUnlessStopped(effects_, pauses::Verdict, stop);
    fx::RestoreTitle(effects_);
    return result;
}

}  // namespace chat::transfer
