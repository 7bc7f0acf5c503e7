// SPDX-License-Identifier: MIT
// The chat connection's life: listening, connecting (by name, by address,
// from a hail argument), the connect animation with its time-out, the
// end-of-connection steps and Disconnect.

#include "chat/session/connection.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "chat/hail/notice.h"
#include "chat/resources/resources.h"
#include "chat/session/receiver.h"
#include "chat/session/sender.h"
#include "chat/session/wire_message.h"
#include "chat/session/worker.h"
#include "chat/shell/hail_argument.h"
#include "chat/shell/local_address.h"
#include "chat/shell/program_state.h"
#include "chat/shell/settings.h"
#include "chat/shell/status_text.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/status_window.h"
#include "platform/sound/tone.h"
#include "shared/event.h"

namespace chat {
namespace {

using namespace std::chrono_literals;
using SocketPtr = std::shared_ptr<net::CancellableSocket>;

// Animation: 26 cycles of eight 50 ms frames, about 10.4 seconds.
constexpr int AnimationCycles = 26;
constexpr int AnimationFrames = 8;
constexpr auto AnimationFrameTime = 50ms;

std::mutex socketsMutex;
SocketPtr chatSocket;
SocketPtr listenSocket;
// Disconnect ends the listen worker of the current generation without its
// own end-of-connection steps: the worker sees the generation change.
std::atomic<int> listenGeneration{0};

void SetChatSocket(SocketPtr s) {
    std::lock_guard lock(socketsMutex);
    chatSocket = std::move(s);
}
void SetListenSocket(SocketPtr s) {
    std::lock_guard lock(socketsMutex);
    listenSocket = std::move(s);
}
// The chat and listening sockets as they are now.
std::pair<SocketPtr, SocketPtr> SessionSockets() {
    std::lock_guard lock(socketsMutex);
    return {chatSocket, listenSocket};
}
SocketPtr ListenSocketNow() {
    std::lock_guard lock(socketsMutex);
    return listenSocket;
}
void CloseSocket(const SocketPtr& s) {
    if (s) s->Close();
}
void ShutdownAndCancel(const SocketPtr& s) {
    if (!s) return;
    s->Shutdown();
    s->Cancel();
}

void EnableSessionButtons() {
    const win::Hwnd dialog = MainDialog;
    if (dialog == win::NoWindow) return;
    win::EnableItem(dialog, ListenButton, true);
    win::EnableItem(dialog, MonitorButton, true);
    win::EnableItem(dialog, HailButton, true);
}

void ClearTextArea(int id) {
    const win::Hwnd dialog = MainDialog;
    if (dialog != win::NoWindow) win::MleClear(dialog, id);
}

void StartElapsedClock() {
    ElapsedSeconds = 0;
    const win::Hwnd dialog = MainDialog;
    if (dialog != win::NoWindow) win::StartTimer(dialog, ElapsedTimerId, ElapsedTimerMs);
}

void StopElapsedClock() {
    const win::Hwnd dialog = MainDialog;
    if (dialog != win::NoWindow) win::StopTimer(dialog, ElapsedTimerId);
}

void DisconnectTones() {
    sound::Beep(800, 100);
    sound::Beep(1200, 50);
}

// Connected: beeps, and switches the mail hail monitor off for the session.
void ConnectedNotice() {
    if (Settings.BeepConnected != 0) {
        sound::Beep(1200, 50);
        sound::Beep(1600, 50);
        sound::Beep(2000, 50);
    }
    const win::Hwnd dialog = MainDialog;
    if (dialog != win::NoWindow && MonitorButtonText() == "Monitor ON")
        win::SendCommand(dialog, MonitorButton);
}

// Run by the worker whose receive loop has ended. statusKind is SessionEnded
// after a session (Normal for the hail-connect worker, which also leaves the
// clock alone).
void EndOfConnection(StatusKind statusKind, bool stopClock) {
    if (stopClock) StopElapsedClock();
    Connecting = 0;
    Receiving = 0;
    OfferFlashing = 0;
    AwaitingDecision = 0;
    Connected = 0;
    Listening = 0;
    if (const win::Hwnd frame = MainFrame; frame != win::NoWindow)
        win::EnableMenuItem(frame, CmdSendFile, true);
    ShowTitle();
    ShowStatus(statusKind);
    const auto [chat, listen] = SessionSockets();
    if (chat) chat->Cancel();
    if (listen) listen->Cancel();
    DisconnectTones();
    CloseSocket(chat);
    CloseSocket(listen);
    SetListenButton("Listen OFF", -1);
    EnableSessionButtons();
}

void ListenFailed(bool portInUse, int generation) {
    if (generation != listenGeneration) return;  // stopped meanwhile: nothing to report
    EnableSessionButtons();
    if (!portInUse) sound::Beep(1200, 50);
    SetListenButton("Listen OFF", -1);
    if (portInUse) StartFlashNotice(NoticeCode::ReceivePortInUse);
    Receiving = 0;
    CloseSocket(ListenSocketNow());
}

void ListenWorker(int generation) {
    Connecting = 0;
    Listening = 0;
    Receiving = 1;
    TransferBusy = 0;

    auto listen = std::make_shared<net::CancellableSocket>();
    SetListenSocket(listen);
    if (!listen->Open() || !listen->SetReuseAddress()) {
        ListenFailed(false, generation);
        return;
    }
    RefreshLocalAddress(LocalAddress);
    // An empty local address (no suitable interface) listens on every address.
    const auto local = net::ParseDotted(LocalAddress.Get()).value_or(net::AnyAddress);
    if (!listen->Bind(local, Settings.ReceivePort)) {
        ListenFailed(true, generation);
        return;
    }
    if (!listen->Listen(1)) {
        ListenFailed(false, generation);
        return;
    }
    // Disconnect runs on the GUI thread: deciding there whether this worker is
    // still wanted leaves no gap in which a stopped listener shows "Listen ON".
    bool wanted = false;
    win::SendToGui([&] {
        wanted = generation == listenGeneration;
        if (!wanted) return;
        ShowStatus(StatusKind::WhileListening);
        SetListenButton("Listen ON", 6);
        Listening = 1;
    });
    if (!wanted) {
        listen->Close();
        return;
    }

    auto chat = std::make_shared<net::CancellableSocket>();
    net::Ipv4Address peer;
    const net::IoStatus accepted = listen->Accept(*chat, &peer);
    if (generation != listenGeneration) return;  // stopped by Disconnect
    if (accepted != net::IoStatus::Ok) {
        Receiving = 0;
        EndOfConnection(StatusKind::SessionEnded, true);
        return;
    }
    SetChatSocket(chat);
    chat->SetReuseAddress();
    PartnerAddress.Set(net::FormatDotted(peer));
    if (Settings.UnhideWhenHailed != 0) {
        if (const win::Hwnd frame = MainFrame; frame != win::NoWindow) {
            win::RestoreWindow(frame);
            win::ActivateWindow(frame);
        }
    }
    if (Listening != 0) {
        listen->Close();
        Listening = 0;
    }
    Connected = 1;
    Receiving = 1;
    SetListenButton("Connected!", 2);
    ShowStatus(StatusKind::Normal);
    StartSendControl(ControlCode::Greeting);
    StartWorker(ConnectedNotice);
    if (Settings.ShowElapsedTime != 0) StartElapsedClock();

    ReceiveLoop(chat);
    if (generation != listenGeneration) return;
    EndOfConnection(StatusKind::SessionEnded, true);
}

// The title-bar animation of a pending connect; cuts the attempt off after
// AnimationCycles cycles by closing the socket.
void ConnectAnimation(SocketPtr socket, std::shared_ptr<Event> done) {
    const win::Hwnd dialog = MainDialog;
    if (dialog != win::NoWindow) win::EnableItem(dialog, ListenButton, false);
    int cycles = 0;
    bool closed = false;
    const std::string address = PartnerAddress.Get();
    while (Connecting != 0) {
        if (cycles >= AnimationCycles && !closed) {
            socket->Shutdown();
            socket->Close();
            closed = true;
        }
        std::string frame = "Attempting connection at " + address + " ";
        for (int dots = 1; dots <= AnimationFrames; ++dots) {
            SetTitleBar(frame + std::string(static_cast<std::size_t>(dots), '.'));
            if (Connecting != 0) std::this_thread::sleep_for(AnimationFrameTime);
        }
        ++cycles;
    }
    done->Post();
    if (dialog != win::NoWindow) win::EnableItem(dialog, ListenButton, true);
}

enum class ConnectKind { ByName, ByAddress, FromHail };

// A plain decimal conversion: the leading digits, 0 when there are none.
int LeadingNumber(const std::string& text) {
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > 99999) break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The hail-connect worker takes the hailer's address and ports. A damaged
// hail argument leaves the stored ones alone; then there is nobody to call.
bool TakeOverHailArgument() {
    if (HailArgValid == 0) return false;
    PartnerAddress.Set(HailArgAddress.Get());
    Settings.ReceivePort = LeadingNumber(HailArgReceivePort.Get());
    Settings.TransmitPort = LeadingNumber(HailArgTransmitPort.Get());
    Settings.FilePort = LeadingNumber(HailArgFilePort.Get());
    return true;
}

std::optional<net::Ipv4Address> PartnerIp(ConnectKind kind) {
    const std::string address = PartnerAddress.Get();
    if (kind == ConnectKind::ByName) return net::ResolveHost(address);
    return net::ParseDotted(address);
}

void ConnectWorker(ConnectKind kind) {
    if (Listening != 0) {
        if (const win::Hwnd dialog = MainDialog; dialog != win::NoWindow)
            win::SendCommand(dialog, ListenButton);
    }
    Connecting = 1;
    const bool hailUsable = kind != ConnectKind::FromHail || TakeOverHailArgument();

    auto socket = std::make_shared<net::CancellableSocket>();
    auto done = std::make_shared<Event>();
    StartWorker([socket, done] { ConnectAnimation(socket, done); });
    if (kind == ConnectKind::FromHail) {
        ShowStatus(StatusKind::Normal);
        std::this_thread::sleep_for(500ms);
    }
    const std::string greeting =
        wire::ComposeConnectingGreeting(Settings.Nickname.Get(), Settings.ReplyToName.Get());

    const auto stopAnimation = [&done] {
        Connecting = 0;
        done->Wait();
    };
    if (!socket->Open()) {
        stopAnimation();
        if (const win::Hwnd dialog = MainDialog; dialog != win::NoWindow) {
            win::SetItemText(dialog, LocalEntry, "Couldn't open socket!");
        }
        return;
    }
    SetChatSocket(socket);
    const int port =
        kind == ConnectKind::FromHail ? Settings.ReceivePort.load() : Settings.TransmitPort.load();
    const auto ip = PartnerIp(kind);
    socket->SetReuseAddress();
    const bool connected =
        hailUsable && ip && port > 0 && port <= 65535 && socket->Connect(*ip, port) == net::IoStatus::Ok;
    if (!connected) {
        stopAnimation();
        StartConnectFailureNotice();
        socket->Shutdown();
        socket->Close();
        return;
    }
    socket->SendAll(greeting);
    stopAnimation();
    ClearTextArea(RemoteArea);
    Connected = 1;
    StartWorker(ConnectedNotice);
    SetListenButton("Connected!", 2);
    Receiving = 1;
    PartnerAddress.Set(net::FormatDotted(*ip));
    if (kind != ConnectKind::FromHail && Settings.ShowElapsedTime != 0) StartElapsedClock();

    ReceiveLoop(socket);
    if (kind == ConnectKind::FromHail) {
        EndOfConnection(StatusKind::Normal, false);
    } else {
        EndOfConnection(StatusKind::SessionEnded, true);
    }
}

}  // namespace

std::shared_ptr<net::CancellableSocket> ChatSocket() {
    std::lock_guard lock(socketsMutex);
    return chatSocket;
}

void StartListening() {
    SetListenButton("Listen ON", -1);
    ClearTextArea(RemoteArea);
    ClearTextArea(LocalEntry);
    const int generation = ++listenGeneration;
    StartWorker([generation] { ListenWorker(generation); });
}

void Disconnect(bool wasConnected) {
    StartSendControl(ControlCode::Cancelled);
    TransferCancelled = 1;
    Listening = 0;
    Connected = 0;
    TransferBusy = 0;
    AwaitingDecision = 0;
    OfferFlashing = 0;
    Receiving = 0;
    const auto [chat, listen] = SessionSockets();
    ShutdownAndCancel(listen);
    ShutdownAndCancel(chat);
    ClearTextArea(LocalEntry);
    if (const win::Hwnd dialog = MainDialog; dialog != win::NoWindow)
        win::EnableItem(dialog, ListenButton, true);
    SetListenButton("Listen OFF", -1);
    ++listenGeneration;  // the listen worker ends without its own end-of-connection steps
    CloseSocket(chat);
    CloseSocket(listen);
    ShowTitle();
    if (wasConnected) {
        DisconnectTones();
        ShowStatus(StatusKind::SessionEnded);
    } else {
        ShowStatus(StatusKind::Normal);
    }
}

void StartConnectByName() {
    StartWorker([] { ConnectWorker(ConnectKind::ByName); });
}
void StartConnectByAddress() {
    StartWorker([] { ConnectWorker(ConnectKind::ByAddress); });
}
void StartConnectFromHail() {
    StartWorker([] { ConnectWorker(ConnectKind::FromHail); });
}

void CloseSessionSockets() {
    ++listenGeneration;
    const auto [chat, listen] = SessionSockets();
    CloseSocket(chat);
    CloseSocket(listen);
}

void StartConnectFailureNotice() {
    StartWorker([] {
        for (int i = 0; i < 3; ++i) {
            SetTitleBar("");
            std::this_thread::sleep_for(200ms);
            SetTitleBar("Could NOT connect!");
            std::this_thread::sleep_for(700ms);
        }
        ShowTitle();
    });
}

}  // namespace chat
