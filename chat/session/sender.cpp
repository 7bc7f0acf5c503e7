// SPDX-License-Identifier: MIT
// Control messages, the accepting side's greeting and typed lines on the
// chat connection. Every message leaves in one piece from a thread of its own.

#include "chat/session/sender.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "chat/addons/pgp_bridge.h"
#include "chat/resources/resources.h"
#include "chat/session/connection.h"
#include "chat/session/wire_message.h"
#include "chat/session/worker.h"
#include "chat/shell/local_address.h"
#include "chat/shell/program_state.h"
#include "chat/shell/settings.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/status_window.h"
#include "platform/sound/tone.h"
#include "shared/message_boxes.h"
#include "shared/mle_transfer.h"

namespace chat {
namespace {

using namespace std::chrono_literals;

// Control messages (and the accepting side's greeting) leave this long after
// they were asked for; echo request and reply leave at once.
constexpr auto ControlDelay = 550ms;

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

void SendFailureNotice() {
    sound::Beep(1200, 50);
    SetTitleBar("Message NOT sent.  Connection may be broken!");
    std::this_thread::sleep_for(2000ms);
    ShowTitle();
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
    if (!sent) StartWorker(SendFailureNotice);
}

// The echo of an own line as shown in RemoteArea: the nickname keeps its
// angle brackets, followed by one blank.
std::string EchoText(bool remoteHasText, const std::string& text) {
    std::string echo = remoteHasText ? "\r\n<" : "<";
    echo += Settings.Nickname.Get();
    echo += "> ";
    echo += text;
    return echo;
}

// Lines leave in the order they were typed, from one sending thread that
// takes them from a queue (encryption may take a while). The queue lives as
// long as the process: it is never destroyed under its waiting thread.
class LineQueue {
public:
    void Push(std::string text) {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(text));
            if (!running_) {
                running_ = true;
                StartWorker([this] { Run(); });
            }
        }
        ready_.notify_one();
    }

private:
    [[noreturn]] void Run() {
        for (;;) {
            std::string text;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !lines_.empty(); });
                text = std::move(lines_.front());
                lines_.pop_front();
            }
            const bool encrypted = Settings.PgpEnabled != 0 && PgpEncrypt(text);
            SendLine(text, encrypted);
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> lines_;
    bool running_ = false;
};

LineQueue& Lines() {
    static auto* queue = new LineQueue;
    return *queue;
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
    const int remoteLength = win::MleTextLength(dialog, RemoteArea);
    const std::string echo = EchoText(remoteLength > 0, text);

    win::MleClear(dialog, LocalEntry);
    Lines().Push(std::move(text));
    EnableLocalEntry();

    ImportText(dialog, RemoteArea, remoteLength, echo);
    win::MleSetSelection(dialog, LocalEntry, 0, 0);
    const int end = win::MleTextLength(dialog, RemoteArea);
    win::MleSetSelection(dialog, RemoteArea, end, end);
    win::SetFocus(dialog, LocalEntry);
}

void SendControl(ControlCode code) {
    if (code == ControlCode::Offer) TransferCancelled = 0;
    if (code != ControlCode::EchoRequest && code != ControlCode::EchoReply)
        std::this_thread::sleep_for(ControlDelay);
    const bool sent = Send(ComposeControlMessage(code));
    if (!sent) {
        if (code == ControlCode::Offer) {
            AwaitingDecision = 0;
            WarningBox(MainDialog, "Attention!", "File transfer request failed.");
        }
        if (code == ControlCode::OfferAccepted) AwaitingDecision = 0;
        return;
    }
    if (code == ControlCode::Offer) {
        AwaitingDecision = 1;
        SetTitleBar("Waiting for file transfer decision .....");
        // The decision wait animation arrives with the transfer negotiation.
    }
}

void StartSendControl(ControlCode code) {
    StartWorker([code] { SendControl(code); });
}

}  // namespace chat
