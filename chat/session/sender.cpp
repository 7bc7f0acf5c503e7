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

bool Send(const std::string& bytes) {
    const auto socket = ChatSocket();
    return socket && socket->SendAll(bytes) == net::IoStatus::Ok;
}

void EnableLocalEntry() {
    if (const win::Hwnd dialog = MainDialog; dialog != win::NoWindow)
        win::EnableItem(dialog, LocalEntry, true);
}

// Sends the typed line (plain, or the cipher text of an encrypted one).
void SendLine(const std::string& text, bool encrypted) {
    if (Settings.ReceivePort <= 0 || Settings.TransmitPort <= 0 || text.empty()) {
        EnableLocalEntry();
        return;
    }
    const std::string message = encrypted
                                    ? wire::ComposeEncryptedLine(Settings.Nickname.Get(), text)
                                    : wire::ComposeLine(LocalAddress.Get(), Settings.Nickname.Get(), text);
    const bool sent = Send(message);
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

    void Push(std::string text) {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(text));
        }
        ready_.notify_one();
    }

private:
    void Run(std::stop_token stop) {
        for (;;) {
            std::string text;
            {
                std::unique_lock lock(mutex_);
                if (!ready_.wait(lock, stop, [this] { return !lines_.empty(); })) return;
                text = std::move(lines_.front());
                lines_.pop_front();
            }
            const std::string plain = text;
            const bool encrypted = Settings.PgpEnabled != 0 && EncryptLine(text);
            if (const char* reason = HoldBackReason(text, encrypted)) {
                HoldBack(plain, reason);
                continue;
            }
            SendLine(text, encrypted);
        }
    }

    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<std::string> lines_;
    std::jthread thread_;  // declared last
};

void SendControlNow(ControlCode code);

// The two sending threads start with the first message and are stopped and
// joined by StopSenders (the main window's destruction). The holder is never
// destroyed: a process that ends without StopSenders does not wait for them
// in its static destructors, where their window calls could find no GUI thread.
struct Senders {
    std::mutex mutex;
    std::unique_ptr<LineQueue> lines;
    std::unique_ptr<ControlSender> controls;
};
Senders& TheSenders() {
    static auto* senders = new Senders;
    return *senders;
}

void PushLine(std::string text) {
    Senders& senders = TheSenders();
    std::lock_guard lock(senders.mutex);
    if (!senders.lines) senders.lines = std::make_unique<LineQueue>();
    senders.lines->Push(std::move(text));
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

void SendControlNow(ControlCode code) {
    const SendControlOutcome outcome = SendControlOutcomeFor(code, Send(ComposeControlMessage(code)));
    if (outcome.clearAwaitingDecision) AwaitingDecision = 0;
    if (outcome.warnRequestFailed) WarningBox(MainDialog, "Attention!", "File transfer request failed.");
    if (outcome.awaitDecision) {
        AwaitingDecision = 1;
        SetTitleBar("Waiting for file transfer decision .....");
        if (const auto hooks = CurrentTransferHooks(); hooks.offerSent) hooks.offerSent();
    }
}

}  // namespace

void SendControl(ControlCode code) {
    if (code == ControlCode::Offer) TransferCancelled = 0;
    std::this_thread::sleep_for(ControlDelay(code));
    SendControlNow(code);
}

void StartSendControl(ControlCode code) {
    if (code == ControlCode::Offer) TransferCancelled = 0;
    Senders& senders = TheSenders();
    std::lock_guard lock(senders.mutex);
    if (!senders.controls) senders.controls = std::make_unique<ControlSender>(SendControlNow);
    senders.controls->Push(code);
}

void StopSenders() {
    std::unique_ptr<LineQueue> lines;
    std::unique_ptr<ControlSender> controls;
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
