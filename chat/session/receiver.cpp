// SPDX-License-Identifier: MIT
// Reading the chat connection: messages are cut from the byte stream, the
// first one names the partner, lines are shown in RemoteArea and control
// messages go to the connection's dispatcher.

#include "chat/session/receiver.h"

#include <mutex>

#include "chat/resources/resources.h"
#include "chat/session/line_cipher.h"
#include "chat/session/message_assembler.h"
#include "chat/session/session_window.h"
#include "chat/session/wire_message.h"
#include "chat/state/connection_state.h"
#include "chat/state/settings.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/remote_area.h"
#include "chat/window/status_window.h"

namespace chat {
namespace {

std::mutex handlerMutex;
std::function<void(const PartnerInformation&)> partnerInformationHandler;

void ShowLine(const std::string& work, bool decrypted) {
    AppendToRemoteArea(wire::DisplayLine(work, decrypted && Settings.PgpEnabled != 0));
}

}  // namespace

void SetPartnerInformationHandler(std::function<void(const PartnerInformation&)> handler) {
    std::lock_guard lock(handlerMutex);
    partnerInformationHandler = std::move(handler);
}

void ShowPartnerInformation(const PartnerInformation& info) {
    std::function<void(const PartnerInformation&)> handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = partnerInformationHandler;
    }
    if (handler) handler(info);
}

void ReceiveLoop(const std::shared_ptr<net::CancellableSocket>& socket) {
    ControlDispatcher dispatcher(
        [](const std::string& work) { DispatchControl(work, PartnerAddress.Get(), WindowControlEffects()); });
    wire::MessageAssembler assembler;
    bool firstMessage = true;
    char chunk[wire::MessageBufferSize];
    for (;;) {
        std::size_t received = 0;
        if (socket->Receive(chunk, sizeof chunk, received) != net::IoStatus::Ok || received == 0) return;
        for (wire::ReceivedMessage& message : assembler.Feed(std::string_view(chunk, received))) {
            bool decrypted = false;
            const std::size_t byteCount = message.ByteCount();  // taken before the bytes move out
            std::string bytes = std::move(message.bytes);
            if (!firstMessage && wire::IsEncryptedLine(bytes, byteCount)) {
                // Shown with "@" marks only when it really was decrypted; an
                // encrypted line nobody could decrypt keeps "[" and "]".
                const win::Hwnd focus = win::FocusWindow();
                decrypted = DecryptLine(bytes);
                if (focus != win::NoWindow) win::SetFocus(win::Owner(focus), win::DialogId(focus));
            }
            const std::string work(wire::RemoveOrigin(wire::TextOf(bytes)));
            if (firstMessage) {
                PartnerName.Set(wire::PartnerNameFromGreeting(work));
                ShowTitle();
                firstMessage = false;
            }
            if (wire::IsControlMessage(work)) {
                dispatcher.Push(work);
                continue;
            }
            ShowLine(work, decrypted);
        }
    }
}

}  // namespace chat
