// SPDX-License-Identifier: MIT
// Reading the chat connection: messages are cut from the byte stream, the
// first one names the partner, lines are shown in RemoteArea and control
// messages go to a dispatcher thread each.

#include "chat/session/receiver.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "chat/addons/pgp_bridge.h"
#include "chat/resources/resources.h"
#include "chat/session/message_assembler.h"
#include "chat/session/sender.h"
#include "chat/session/wire_message.h"
#include "chat/session/worker.h"
#include "chat/shell/program_state.h"
#include "chat/shell/settings.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/status_window.h"
#include "platform/sound/tone.h"
#include "shared/mle_transfer.h"

namespace chat {
namespace {

using namespace std::chrono_literals;

std::mutex handlerMutex;
std::function<void(const PartnerInformation&)> partnerInformationHandler;

void ShowLine(const std::string& work, bool decrypted) {
    const win::Hwnd dialog = MainDialog;
    if (dialog == win::NoWindow) return;
    std::string line = wire::DisplayLine(work, decrypted && Settings.PgpEnabled != 0);
    const int end = win::MleTextLength(dialog, RemoteArea);
    if (end > 0) line.insert(0, "\r\n");
    win::MleSetSelection(dialog, RemoteArea, end, end);
    ImportText(dialog, RemoteArea, end, line);
    const int newEnd = win::MleTextLength(dialog, RemoteArea);
    win::MleSetSelection(dialog, RemoteArea, newEnd, newEnd);
}

void EchoArrived() {
    SetTitleBar("Still connected!");
    sound::Beep(1200, 50);
    std::this_thread::sleep_for(1500ms);
    ShowTitle();
}

void WakeUpReceived() {
    SetTitleBar("");
    std::this_thread::sleep_for(400ms);
    SetTitleBar("Wake up was received!");
    if (Settings.BeepWakeUp != 0) sound::Beep(1500, 50);
    std::this_thread::sleep_for(400ms);
    std::this_thread::sleep_for(1500ms);
    ShowTitle();
}

void WakeUpCall() {
    StartSendControl(ControlCode::WakeUpReceived);
    for (int i = 0; i < 3; ++i) {
        SetTitleBar("Wake up and pay attention!");
        if (Settings.BeepWakeUp != 0) {
            for (const int hz : {1500, 500, 100, 500, 1500}) sound::Beep(hz, 50);
            std::this_thread::sleep_for(400ms);
        } else {
            std::this_thread::sleep_for(650ms);
        }
        SetTitleBar("");
        std::this_thread::sleep_for(400ms);
    }
    ShowTitle();
}

void TakeInformationReply(const std::string& work) {
    const wire::InformationReply reply = wire::DissectInformationReply(work);
    std::function<void(const PartnerInformation&)> handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = partnerInformationHandler;
    }
    if (handler) handler({reply.version, reply.filePort, PartnerAddress.Get()});
}

}  // namespace

void SetPartnerInformationHandler(std::function<void(const PartnerInformation&)> handler) {
    std::lock_guard lock(handlerMutex);
    partnerInformationHandler = std::move(handler);
}

void ControlDispatcher(const std::string& work) {
    const auto digits = wire::RecognizeControl(work);
    if (!digits) return;
    switch (*digits) {
        case wire::ControlDigits::InfoRequest:
            StartSendControl(ControlCode::InfoReply);
            break;
        case wire::ControlDigits::InfoReply:
            TakeInformationReply(work);
            break;
        case wire::ControlDigits::EchoRequest:
            StartSendControl(ControlCode::EchoReply);
            break;
        case wire::ControlDigits::EchoReply:
            EchoArrived();
            break;
        case wire::ControlDigits::WakeUpReceived:
            WakeUpReceived();
            break;
        case wire::ControlDigits::WakeUp:
            WakeUpCall();
            break;
        // File offers, answers and cancellations arrive with the transfer negotiation.
        case wire::ControlDigits::Offer:
        case wire::ControlDigits::OfferAccepted:
        case wire::ControlDigits::OfferRejected:
        case wire::ControlDigits::TransferCancelled:
            break;
    }
}

void ReceiveLoop(const std::shared_ptr<net::CancellableSocket>& socket) {
    wire::MessageAssembler assembler;
    bool firstMessage = true;
    char chunk[wire::MessageBufferSize];
    while (Receiving != 0) {
        std::size_t received = 0;
        if (socket->Receive(chunk, sizeof chunk, received) != net::IoStatus::Ok || received == 0) {
            Receiving = 0;
            return;
        }
        for (wire::ReceivedMessage& message : assembler.Feed(std::string_view(chunk, received))) {
            bool decrypted = false;
            std::string bytes = std::move(message.bytes);
            if (!firstMessage && wire::IsEncryptedLine(bytes, message.ByteCount())) {
                // Shown with "@" marks only when it really was decrypted; an
                // encrypted line nobody could decrypt keeps "[" and "]".
                const win::Hwnd focus = win::FocusWindow();
                decrypted = PgpDecrypt(bytes);
                if (focus != win::NoWindow) win::SetFocus(win::Owner(focus), win::DialogId(focus));
            }
            const std::string work(wire::RemoveOrigin(wire::TextOf(bytes)));
            if (firstMessage) {
                PartnerName.Set(wire::PartnerNameFromGreeting(work));
                ShowTitle();
                firstMessage = false;
            }
            if (wire::IsControlMessage(work)) {
                StartWorker([work] { ControlDispatcher(work); });
                continue;
            }
            ShowLine(work, decrypted);
        }
    }
}

}  // namespace chat
