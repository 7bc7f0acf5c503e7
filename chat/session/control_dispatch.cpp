// SPDX-License-Identifier: MIT
#include "chat/session/control_dispatch.h"

#include "chat/session/wire_message.h"

namespace chat {

// Turns control messages from the partner into calls on the session's effects. Push puts the text
// into a bounded queue under the mutex, and Run, on the dispatcher's own thread, takes it out in
// arrival order and passes it to the handler, which can call DispatchControl. That function keeps
// no state: it picks a case by the recognized digits, and text without such digits returns with no
// effect.
void DispatchControl(const std::string& work, const std::string& partnerAddress, const ControlEffects& fx) {
    const auto digits = wire::RecognizeControl(work);
    if (!digits) return;
    switch (*digits) {
        case wire::ControlDigits::InfoRequest:
            fx.sendControl(ControlCode::InfoReply);
            break;
        case wire::ControlDigits::InfoReply: {
            const wire::InformationReply reply = wire::DissectInformationReply(work);
            // The address comes from the caller; only the version and file port are read from the
            // reply.
            fx.showPartnerInformation({reply.version, reply.filePort, partnerAddress});
            break;
        }
        case wire::ControlDigits::EchoRequest:
            fx.sendControl(ControlCode::EchoReply);
            break;
        case wire::ControlDigits::EchoReply:
            fx.playNotice(SessionNotice::EchoArrived);
            break;
        case wire::ControlDigits::WakeUpReceived:
            fx.playNotice(SessionNotice::WakeUpReceived);
            break;
        case wire::ControlDigits::WakeUp:
            fx.sendControl(ControlCode::WakeUpReceived);
            fx.playNotice(SessionNotice::WakeUpCall);
            break;
        case wire::ControlDigits::Offer:
        case wire::ControlDigits::OfferAccepted:
        case wire::ControlDigits::OfferRejected:
        case wire::ControlDigits::TransferCancelled:
            // Only this effect may be left empty; the others are called unchecked and must be set.
            if (fx.transferMessage) fx.transferMessage(*digits, work);
            break;
    }
}

ControlDispatcher::ControlDispatcher(Handler handler)
    : handler_(std::move(handler)), thread_([this](std::stop_token stop) { Run(stop); }) {}

ControlDispatcher::~ControlDispatcher() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

bool ControlDispatcher::Push(std::string work) {
    {
        std::lock_guard lock(mutex_);
        // With 1024 messages waiting the next one is refused, and those already queued keep their
        // places.
        if (pending_.size() >= MaxPending) return false;
        pending_.push_back(std::move(work));
    }
    ready_.notify_one();
    return true;
}

void ControlDispatcher::Run(std::stop_token stop) {
    for (;;) {
        std::string work;
        {
            std::unique_lock lock(mutex_);
            if (!ready_.wait(lock, stop, [this] { return !pending_.empty(); })) return;
            work = std::move(pending_.front());
            pending_.pop_front();
        }
        // Called with the lock released, so a slow handler does not hold up Push.
        handler_(work);
    }
}

}  // namespace chat
