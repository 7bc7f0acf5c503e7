// SPDX-License-Identifier: MIT
#include "chat/transfer/file_send_worker.h"

#include "chat/transfer/attempt_animation.h"
#include "chat/transfer/file_send_loop.h"
#include "chat/transfer/transfer_texts.h"

namespace chat::transfer {

FileSendWorker::FileSendWorker(SendJob job, WorkerReports reports, TransferEffects effects, Completion done)
    : job_(std::move(job)),
      reports_(std::move(reports)),
      effects_(std::move(effects)),
      done_(std::move(done)) {
    // Started in the body, after the initialiser list has filled the members that Run uses at
    // once.
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void FileSendWorker::Run(std::stop_token stop) {
    TransferResult result = TransferResult::Cancelled;
    {
        // Runs on the thread that requests the stop, or right here if the stop came first. Leaving
        // the scope waits for a callback still running elsewhere, so it cannot overlap the close
        // below.
        std::stop_callback cancel(stop, [this] {
            cancelled_.store(1);
            data_.Cancel();
        });
        result = Transfer(stop);
    }
    // Needed for Transfer's early returns, which leave the socket open; a full run has already
    // closed it.
    data_.Shutdown();
    data_.Close();
    if (reports_.over) reports_.over(result);
    if (done_) done_(result);
    // Set last: the owner's Reap waits for this before it destroys the worker.
    finished_.store(true);
}

TransferResult FileSendWorker::Transfer(std::stop_token stop) {
    AttemptAnimation animation(effects_, connecting_, data_);

    if (!data_.Open() || !data_.SetReuseAddress()) {
        animation.Stop();
        fx::SetLocalEntry(effects_, std::string(texts::CouldNotOpenSocket));
        fx::RestoreTitle(effects_);
        return TransferResult::NoSocket;
    }
    // A stop requested or a time-out before the socket was open had nothing
    // to cancel.
    animation.Opened();
    // A stop arriving after this check finds the socket open, so Run's callback cancels it.
    if (stop.stop_requested()) data_.Cancel();
    const net::IoStatus connected = data_.Connect(job_.partnerAddress, job_.filePort);
    if (connected != net::IoStatus::Ok) {
        animation.Stop();
        fx::ConnectFailureNotice(effects_);
        // Only a requested stop counts as Cancelled; a time-out or a refused connection is
        // NotConnected.
        return stop.stop_requested() ? TransferResult::Cancelled : TransferResult::NotConnected;
    }
    animation.Stop();
    if (reports_.connected) reports_.connected();
    fx::SetTitle(effects_, std::string(texts::Negotiating));

    const TransferResult result = FileSendLoop(data_, job_.path, job_.size, cancelled_, effects_);
    if (result == TransferResult::FileNotOpened) {
        fx::WarningBox(effects_, std::string(texts::AttentionCaption), std::string(texts::CouldNotOpenFile));
    }
    // The partner learns the end (or the abort) from the closed connection
    // at once, not after the pause below.
    data_.Shutdown();
    data_.Close();

    const Verdict verdict = VerdictFor(Side::Sending, result);
    // With beepOnSuccess false, a successful send plays no tones but still shows its title.
    if (verdict.success ? job_.beepOnSuccess : job_.beepOnFailure) {
        for (const Tone& tone : verdict.tones) fx::Beep(effects_, tone.frequencyHz, tone.ms);
    }
    fx::SetTitle(effects_, std::string(verdict.title));
    // Run reports `over` only after this pause and the restored title.
    PauseUnlessStopped(effects_, pauses::Verdict, stop);
    fx::RestoreTitle(effects_);
    return result;
}

}  // namespace chat::transfer
