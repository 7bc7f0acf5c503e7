// SPDX-License-Identifier: MIT
// Control messages, the accepting side's greeting and typed lines on the
// chat connection. Every message leaves in one piece: control messages from
// one sending thread, typed lines from another.

#include "chat/session/sender.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "chat/resources/resources.h"
#include "chat/session/connection.h"
#include "chat/session/control_sender.h"
#include "chat/session/line_cipher.h"
#include "chat/session/session_window.h"
#include "chat/session/transfer_hooks.h"
#include "chat/session/wire_message.h"
#include "chat/state/local_address.h"
#include "chat/state/settings.h"
#include "chat/state/transfer_state.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/remote_area.h"
#include "chat/window/status_window.h"
#include "platform/sound/tone.h"
#include "shared/message_boxes.h"
#include "shared/mle_transfer.h"

namespace chat {
namespace {

std::string ComposeControlMessage(ControlCode code) {
    const std::string local = LocalAddress.Get();
    switch (code) {
        case ControlCode::Greeting:
            RefreshLocalAddress(LocalAddress);
            return wire::ComposeAcceptingGreeting(LocalAddress.Get(), Settings.Nickname.Get(),
                                                  Settings.ReplyToName.Get());
        case ControlCode::InfoReply:
            return wire::ComposeInformationReply(local, Settings.FilePort);
        case ControlCode::Offer:
            return wire::ComposeOffer(local, OfferFileName.Get(), OfferTail.Get());
        case ControlCode::EchoRequest:
            return wire::ComposeControl(local, wire::ControlDigits::EchoRequest);
        case ControlCode::EchoReply:
            return wire::ComposeControl(local, wire::ControlDigits::EchoReply);
        case ControlCode::OfferAccepted:
            return wire::ComposeControl(local, wire::ControlDigits::OfferAccepted);
        case ControlCode::OfferRejected:
            return wire::ComposeControl(local, wire::ControlDigits::OfferRejected);
        case ControlCode::WakeUpReceived:
            return wire::ComposeControl(local, wire::ControlDigits::WakeUpReceived);
        case ControlCode::WakeUp:
            return wire::ComposeControl(local, wire::ControlDigits::WakeUp);
        case ControlCode::Cancelled:
            return wire::ComposeControl(local, wire::ControlDigits::TransferCancelled);
        case ControlCode::InfoRequest:
            return wire::ComposeControl(local, wire::ControlDigits::InfoRequest);
    }
    return {};
}

// Sends on the connection the message was meant for; fails once that
// connection has ended, so nothing reaches a later partner.
bool Send(const std::string& bytes, std::uint64_t connection) {
    const auto socket = ChatSocketOf(connection);
    return socket && socket->SendAll(bytes) == net::IoStatus::Ok;
}

void EnableLocalEntry() {
    if (const win::Hwnd dialog = MainDialog; dialog != win::NoWindow)
        win::EnableItem(dialog, LocalEntry, true);
}

// Sends the typed line (plain, or the cipher text of an encrypted one).
void SendLine(const std::string& text, bool encrypted, std::uint64_t connection) {
    if (Settings.ReceivePort <= 0 || Settings.TransmitPort <= 0 || text.empty()) {
        EnableLocalEntry();
        return;
    }
    const std::string message = encrypted
                                    ? wire::ComposeEncryptedLine(Settings.Nickname.Get(), text)
                                    : wire::ComposeLine(LocalAddress.Get(), Settings.Nickname.Get(), text);
    const bool sent = Send(message, connection);
    EnableLocalEntry();
    if (!sent) PlaySessionNotice(SessionNotice::SendFailed);
}

// The echo of an own line as shown in RemoteArea: the nickname keeps its
// angle brackets, followed by one blank.
std::string EchoText(const std::string& text) {
    std::string echo = "<";
    echo += Settings.Nickname.Get();
    echo += "> ";
    echo += text;
    return echo;
}

// A line that PGP support could not encrypt (the PGP program is there but
// failed: with no program PGP support is off and the line goes out plain), or
// whose cipher text does not fit one message, is not sent: never a plain line
// in place of an encrypted one, never a cut encrypted one.
constexpr const char* EncryptionFailedText =
    "The message could not be encrypted by the PGP program and was not sent.";
constexpr const char* CipherTooLongText =
    "The encrypted message is too long for one message (4096 bytes) and was not sent. Send it in shorter "
    "parts.";

const char* HoldBackReason(const std::string& text, bool encrypted) {
    if (!encrypted) return Settings.PgpEnabled != 0 ? EncryptionFailedText : nullptr;
    if (wire::ComposeEncryptedLine(Settings.Nickname.Get(), text).size() > wire::MessageBufferSize)
        return CipherTooLongText;
    return nullptr;
}

// The line goes back to the start of the typing area and a box says why; the
// box is posted, so the sending thread does not wait for the user.
void HoldBack(const std::string& plain, const char* reason) {
    EnableLocalEntry();
    win::PostToGui([plain, reason] {
        const win::Hwnd dialog = MainDialog;
        if (dialog == win::NoWindow) return;
        ImportText(dialog, LocalEntry, 0, plain);
        WarningBox(dialog, "Attention!", reason);
    });
}

// Lines leave in the order they were typed, from one sending thread that
// takes them from a queue (encryption may take a while).
class LineQueue {
public:
    LineQueue() : thread_([this](std::stop_token stop) { Run(stop); }) {}
    ~LineQueue() {
        thread_.request_stop();
        if (thread_.joinable()) thread_.join();
    }

    void Push(std::string text, std::uint64_t connection) {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back({std::move(text), connection});
        }
        ready_.notify_one();
    }

private:
    void Run(std::stop_token stop) {
        for (;;) {
            Line line;
            {
                std::unique_lock lock(mutex_);
                if (!ready_.wait(lock, stop, [this] { return !lines_.empty(); })) return;
                line = std::move(lines_.front());
                lines_.pop_front();
            }
            std::string& text = line.text;
            const std::string plain = text;
            const bool encrypted = Settings.PgpEnabled != 0 && EncryptLine(text);
            if (const char* reason = HoldBackReason(text, encrypted)) {
                HoldBack(plain, reason);
                continue;
            }
            SendLine(text, encrypted, line.connection);
        }
    }

    // A typed line and the connection it was typed for.
    struct Line {
        std::string text;
        std::uint64_t connection = 0;
    };

    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<Line> lines_;
    std::jthread thread_;  // declared last
};

void SendControlNow(const QueuedControl& message);
void ReportOutcome(ControlCode code, bool sent);

// The two sending threads start with the first message and are stopped and
// joined by StopSenders (the main window's destruction). The holder is never
// destroyed: a process that ends without StopSenders does not wait for them
// in its static destructors, where their window calls could find no GUI thread.
struct Senders {
    std::mutex mutex;
    std::unique_ptr<LineQueue> lines;
    std::shared_ptr<ControlSender> controls;
};
Senders& TheSenders() {
    static auto* senders = new Senders;
    return *senders;
}

void PushLine(std::string text) {
    Senders& senders = TheSenders();
    std::lock_guard lock(senders.mutex);
    if (!senders.lines) senders.lines = std::make_unique<LineQueue>();
    senders.lines->Push(std::move(text), CurrentConnection());
}

}  // namespace

// Runs on the GUI thread when Enter is pressed, so the line is taken out of
// LocalEntry before anything else can be typed there.
void SendTypedText() {
    const win::Hwnd dialog = MainDialog;
    if (dialog == win::NoWindow) return;
    const int length = win::MleTextLength(dialog, LocalEntry);
    if (length == 0) {
        EnableLocalEntry();
        return;
    }
    if (length > MaxLineLength) {
        EnableLocalEntry();
        WarningBox(dialog, "Attention!", "Message size exceeds maximum allowed size (4k bytes).");
        return;
    }
    std::string text = ExportText(dialog, LocalEntry, 0, length);
    const std::string echo = EchoText(text);

    win::MleClear(dialog, LocalEntry);
    PushLine(std::move(text));
    EnableLocalEntry();

    AppendToRemoteArea(echo);
    win::MleSetSelection(dialog, LocalEntry, 0, 0);
    win::SetFocus(dialog, LocalEntry);
}

namespace {

std::mutex observerMutex;
std::function<void(ControlCode, SendStep)> stepObserver;

void Observe(ControlCode code, SendStep step) {
    std::function<void(ControlCode, SendStep)> observer;
    {
        std::lock_guard lock(observerMutex);
        observer = stepObserver;
    }
    if (observer) observer(code, step);
}

void SendControlNow(const QueuedControl& message) {
    const ControlCode code = message.code;
    Observe(code, SendStep::Taken);
    if (code == ControlCode::Offer) {
        if (const auto hooks = CurrentTransferHooks(); hooks.offerLeaving) hooks.offerLeaving();
    }
    const bool sent = Send(ComposeControlMessage(code), message.connection);
    Observe(code, SendStep::Sent);
    ReportOutcome(code, sent);
    Observe(code, SendStep::Reported);
}

// What became of a control message, for the file transfer (which acts on
// the offer and the acceptance).
void ReportOutcome(ControlCode code, bool sent) {
    if (const auto hooks = CurrentTransferHooks(); hooks.controlOutcome) hooks.controlOutcome(code, sent);
}

}  // namespace

void StartSendControl(ControlCode code) {
    Senders& senders = TheSenders();
    std::lock_guard lock(senders.mutex);
    if (!senders.controls) {
        senders.controls = std::make_shared<ControlSender>(
            SendControlNow, [](const QueuedControl& dropped) { ReportOutcome(dropped.code, false); });
    }
    senders.controls->Push(code, CurrentConnection());
}

void DropQueuedControls(std::uint64_t connection) {
    std::shared_ptr<ControlSender> controls;
    {
        Senders& senders = TheSenders();
        std::lock_guard lock(senders.mutex);
        controls = senders.controls;
    }
    // Outside the lock: the outcomes it reports may queue further messages.
    if (controls) controls->DropConnection(connection);
}

void ObserveSendSteps(std::function<void(ControlCode code, SendStep step)> observer) {
    std::lock_guard lock(observerMutex);
    stepObserver = std::move(observer);
}

void StopSenders() {
    std::unique_ptr<LineQueue> lines;
    std::shared_ptr<ControlSender> controls;
    {
        Senders& senders = TheSenders();
        std::lock_guard lock(senders.mutex);
        lines = std::move(senders.lines);
        controls = std::move(senders.controls);
    }
    // Destroyed outside the lock: a sending thread may be inside a call that
    // pushes again (a failed line plays its notice, nothing more).
    lines.reset();
    controls.reset();
}

}  // namespace chat
