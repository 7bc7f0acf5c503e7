// SPDX-License-Identifier: MIT
// The chat connection's life: listening, connecting (by name, by address,
// from a hail argument), the connect animation with its time-out, the
// end-of-connection steps and Disconnect.

#include "chat/session/connection.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "chat/notice/notice.h"
#include "chat/notice/notice_player.h"
#include "chat/resources/resources.h"
#include "chat/session/connect_animation.h"
#include "chat/session/connection_phase.h"
#include "chat/session/end_of_connection.h"
#include "chat/session/net_worker.h"
#include "chat/session/receiver.h"
#include "chat/session/sender.h"
#include "chat/session/session_window.h"
#include "chat/session/transfer_hooks.h"
#include "chat/session/wire_message.h"
#include "chat/state/connection_state.h"
#include "chat/state/hail_argument.h"
#include "chat/state/local_address.h"
#include "chat/state/settings.h"
#include "chat/state/status_text.h"
#include "chat/state/transfer_state.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/status_window.h"
#include "platform/sound/tone.h"

namespace chat {
namespace {

using namespace std::chrono_literals;
using SocketPtr = std::shared_ptr<net::CancellableSocket>;

std::mutex socketsMutex;
SocketPtr chatSocket;
SocketPtr listenSocket;
// The number of the newest chat connection, and whether it still stands;
// messages are queued for one connection and sent on it only.
std::uint64_t connectionNumber = 0;
bool connectionStands = false;

// The connection's phase: the GUI thread alone reads and changes it.
ConnectionPhase phase = ConnectionPhase::Idle;

// One step of the connection's state machine on the GUI thread; the flags
// follow the phase.
ConnectionPhase Step(ConnectionEvent event) {
    phase = Advance(phase, event);
    const ConnectionFlags flags = FlagsOf(phase);
    Connected = flags.connected;
    Connecting = flags.connecting;
    Listening = flags.listening;
    Receiving = flags.receiving;
    return phase;
}

// A worker's step: the GUI thread takes it while the worker waits. Idle when
// the GUI thread is gone.
ConnectionPhase StepFromWorker(ConnectionEvent event) {
    ConnectionPhase after = ConnectionPhase::Idle;
    win::SendToGui([&after, event] { after = Step(event); });
    return after;
}

// The workers that listen and connect. Only the GUI thread starts, stops and
// joins them (StartListening, the connect commands, Disconnect, the main
// window's destruction), so these slots need no lock.
std::unique_ptr<NetWorker> listenWorker;
std::unique_ptr<NetWorker> connectWorker;

// A session's end-of-connection steps run once: by its worker when the
// partner leaves or the connection breaks, or by Disconnect, whichever claims
// the end first.
std::atomic<bool> sessionEndOpen{false};
bool ClaimSessionEnd() { return sessionEndOpen.exchange(false); }

// The slot is emptied before the wait, so a command the wait lets through
// finds no worker half stopped.
void StopAndJoin(std::unique_ptr<NetWorker>& slot) {
    const std::unique_ptr<NetWorker> worker = std::move(slot);
    if (worker) worker->StopAndJoin();
}

// The socket of a new chat connection.
void SetChatSocket(SocketPtr s) {
    std::lock_guard lock(socketsMutex);
    chatSocket = std::move(s);
    ++connectionNumber;
    connectionStands = true;
}
// The chat connection has ended: what is still queued for it is dropped, and
// nothing more is sent on it.
void EndChatConnection() {
    std::uint64_t ended = 0;
    {
        std::lock_guard lock(socketsMutex);
        if (!connectionStands) return;
        connectionStands = false;
        ended = connectionNumber;
    }
    DropQueuedControls(ended);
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
    if (dialog != win::NoWindow && MonitorButtonText() == MonitorOnText)
        win::SendCommand(dialog, MonitorButton);
}

// Run by the worker whose receive loop has ended, once it has claimed the end.
void EndOfConnection(bool hailConnect) {
    const auto end = EndOfConnectionSteps(hailConnect);
    const auto [chat, listen] = SessionSockets();
    for (const EndStep step : end.steps) {
        switch (step) {
            case EndStep::StopClock:
                StopElapsedClock();
                break;
            case EndStep::ClearSessionFlags:
                EndChatConnection();
                win::SendToGui([] {
                    Step(ConnectionEvent::ConnectionEnded);
                    if (const auto hooks = CurrentTransferHooks(); hooks.connectionClosed)
                        hooks.connectionClosed();
                });
                break;
            case EndStep::EnableSendFile:
                if (const win::Hwnd frame = MainFrame; frame != win::NoWindow) {
                    win::EnableMenuItem(frame, CmdSendFile, true);
                }
                break;
            case EndStep::ShowTitle:
                ShowTitle();
                break;
            case EndStep::ShowStatus:
                ShowStatus(end.status);
                break;
            case EndStep::CancelSockets:
                if (chat) chat->Cancel();
                if (listen) listen->Cancel();
                break;
            case EndStep::DisconnectTones:
                DisconnectTones();
                break;
            case EndStep::CloseSockets:
                CloseSocket(chat);
                CloseSocket(listen);
                break;
            case EndStep::ListenOff:
                SetListenButton(ListenOffText, -1);
                break;
            case EndStep::EnableSessionButtons:
                EnableSessionButtons();
                break;
        }
    }
}

void ListenFailed(bool portInUse, const std::stop_token& stop) {
    if (stop.stop_requested()) return;  // stopped meanwhile: nothing to report
    EnableSessionButtons();
    if (!portInUse) sound::Beep(1200, 50);
    SetListenButton(ListenOffText, -1);
    if (portInUse) StartFlashNotice(NoticeCode::ReceivePortInUse);
    StepFromWorker(ConnectionEvent::ListenFailed);
    CloseSocket(ListenSocketNow());
}

void ListenWorker(const SocketPtr& listen, const std::stop_token& stop) {
    SetListenSocket(listen);
    if (!listen->Open() || !listen->SetReuseAddress()) {
        ListenFailed(false, stop);
        return;
    }
    if (stop.stop_requested()) return;  // Open undid a cancel that came before it
    RefreshLocalAddress(LocalAddress);
    // An empty local address (no suitable interface) listens on every address.
    const auto local = net::ParseDotted(LocalAddress.Get()).value_or(net::AnyAddress);
    if (!listen->Bind(local, Settings.ReceivePort)) {
        ListenFailed(true, stop);
        return;
    }
    if (!listen->Listen(1)) {
        ListenFailed(false, stop);
        return;
    }
    // Disconnect runs on the GUI thread: deciding there whether this worker is
    // still wanted leaves no gap in which a stopped listener shows "Listen ON".
    bool wanted = false;
    win::SendToGui([&] {
        wanted = !stop.stop_requested() && Step(ConnectionEvent::ListenReady) == ConnectionPhase::Listening;
        if (!wanted) return;
        ShowStatus(StatusKind::WhileListening);
        SetListenButton(ListenOnText, 6);
    });
    if (!wanted) {
        listen->Close();
        return;
    }

    auto chat = std::make_shared<net::CancellableSocket>();
    std::stop_callback cancelChat(stop, [chat] { chat->Cancel(); });
    net::Ipv4Address peer;
    const net::IoStatus accepted = listen->Accept(*chat, &peer);
    if (stop.stop_requested()) return;  // stopped by Disconnect, which takes the end steps
    if (accepted != net::IoStatus::Ok) {
        if (ClaimSessionEnd()) EndOfConnection(false);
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
    // No second connection is accepted.
    listen->Close();
    if (StepFromWorker(ConnectionEvent::PartnerConnected) != ConnectionPhase::Connected) {
        // Disconnect came first: this connection is not wanted.
        EndChatConnection();
        chat->Close();
        return;
    }
    SetListenButton(ConnectedText, 2);
    ShowStatus(StatusKind::Normal);
    StartSendControl(ControlCode::Greeting);
    Notices().Play(ConnectedNotice);
    if (Settings.ShowElapsedTime != 0) StartElapsedClock();

    ReceiveLoop(chat);
    if (stop.stop_requested() || !ClaimSessionEnd()) return;
    EndOfConnection(false);
}

// The connect animation in the main frame's title bar while `animating`
// holds; ListenButton is greyed while it runs.
void ConnectAnimation(const SocketPtr& socket, const std::atomic<bool>& animating) {
    EnableMainItem(ListenButton, false);
    AnimationEffects fx;
    fx.setTitle = [](const std::string& text) { SetTitleBar(text); };
    fx.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    fx.connecting = [&animating] { return animating.load(); };
    fx.cutOff = [&socket] {
        socket->Shutdown();
        socket->Close();
    };
    RunConnectAnimation(PartnerAddress.Get(), fx);
    EnableMainItem(ListenButton, true);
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

void ConnectWorker(ConnectKind kind, const SocketPtr& socket, const std::stop_token& stop) {
    const bool hailUsable = kind != ConnectKind::FromHail || TakeOverHailArgument();

    // The animation is this worker's own thread: it ends once `animating` is
    // cleared, and the worker joins it before going on.
    std::atomic<bool> animating{true};
    std::jthread animation([socket, &animating] { ConnectAnimation(socket, animating); });
    if (kind == ConnectKind::FromHail) {
        ShowStatus(StatusKind::Normal);
        std::this_thread::sleep_for(500ms);
    }
    const std::string greeting =
        wire::ComposeConnectingGreeting(Settings.Nickname.Get(), Settings.ReplyToName.Get());

    const auto stopAnimation = [&animation, &animating] {
        animating = false;
        if (animation.joinable()) animation.join();
    };
    const bool opened = socket->Open();
    if (opened && stop.stop_requested()) socket->Cancel();  // Open undid a cancel that came before it
    if (!opened) {
        stopAnimation();
        StepFromWorker(ConnectionEvent::ConnectFailed);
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
        StepFromWorker(ConnectionEvent::ConnectFailed);
        EndChatConnection();
        PlaySessionNotice(SessionNotice::ConnectFailed);
        socket->Shutdown();
        socket->Close();
        return;
    }
    socket->SendAll(greeting);
    stopAnimation();
    if (StepFromWorker(ConnectionEvent::PartnerConnected) != ConnectionPhase::Connected) {
        // Disconnect came first: this connection is not wanted.
        EndChatConnection();
        socket->Shutdown();
        socket->Close();
        return;
    }
    ClearTextArea(RemoteArea);
    Notices().Play(ConnectedNotice);
    SetListenButton(ConnectedText, 2);
    PartnerAddress.Set(net::FormatDotted(*ip));
    if (kind != ConnectKind::FromHail && Settings.ShowElapsedTime != 0) StartElapsedClock();

    ReceiveLoop(socket);
    if (stop.stop_requested() || !ClaimSessionEnd()) return;  // Disconnect took the end steps
    if (kind == ConnectKind::FromHail) {
        EndOfConnection(true);
    } else {
        EndOfConnection(false);
    }
}

}  // namespace

std::uint64_t CurrentConnection() {
    std::lock_guard lock(socketsMutex);
    return connectionNumber;
}

std::shared_ptr<net::CancellableSocket> ChatSocketOf(std::uint64_t connection) {
    std::lock_guard lock(socketsMutex);
    return connection == connectionNumber && connectionStands ? chatSocket : nullptr;
}

void StartListening() {
    SetListenButton(ListenOnText, -1);
    ClearTextArea(RemoteArea);
    ClearTextArea(LocalEntry);
    StopAndJoin(listenWorker);
    Step(ConnectionEvent::ListenStarted);
    if (const auto hooks = CurrentTransferHooks(); hooks.listeningStarted) hooks.listeningStarted();
    sessionEndOpen = true;
    listenWorker = std::make_unique<NetWorker>(ListenWorker);
}

void Disconnect(bool wasConnected) {
    // The cancel is queued for the ending connection and dropped with it
    // below: the partner learns of the end from the closed connection, and a
    // partner that connects next never gets it.
    StartSendControl(ControlCode::Cancelled);
    Step(ConnectionEvent::Disconnected);
    // Whoever claims the end first takes the end-of-connection steps; once
    // stopped, the workers leave them to this function.
    const bool endClaimed = ClaimSessionEnd();
    if (listenWorker) listenWorker->RequestStop();
    if (connectWorker) connectWorker->RequestStop();
    if (const auto hooks = CurrentTransferHooks(); hooks.disconnect) hooks.disconnect();
    const auto [chat, listen] = SessionSockets();
    EndChatConnection();
    ShutdownAndCancel(listen);
    ShutdownAndCancel(chat);
    // Joined before the window is set: a worker that was just taking a
    // connection cannot show "Connected!" after this.
    StopAndJoin(listenWorker);
    StopAndJoin(connectWorker);
    ClearTextArea(LocalEntry);
    if (const win::Hwnd dialog = MainDialog; dialog != win::NoWindow)
        win::EnableItem(dialog, ListenButton, true);
    SetListenButton(ListenOffText, -1);
    CloseSocket(chat);
    CloseSocket(listen);
    ShowTitle();
    if (wasConnected) {
        if (endClaimed) DisconnectTones();
        ShowStatus(StatusKind::SessionEnded);
    } else {
        ShowStatus(StatusKind::Normal);
    }
}

namespace {

void StartConnect(ConnectKind kind) {
    if (Listening != 0) {
        if (const win::Hwnd dialog = MainDialog; dialog != win::NoWindow)
            win::SendCommand(dialog, ListenButton);
    }
    StopAndJoin(connectWorker);  // a connect still running ends first
    Step(ConnectionEvent::ConnectStarted);
    sessionEndOpen = true;
    connectWorker = std::make_unique<NetWorker>(
        [kind](const SocketPtr& socket, std::stop_token stop) { ConnectWorker(kind, socket, stop); });
}

}  // namespace

void StartConnectByName() { StartConnect(ConnectKind::ByName); }
void StartConnectByAddress() { StartConnect(ConnectKind::ByAddress); }
void StartConnectFromHail() { StartConnect(ConnectKind::FromHail); }

void StopSession() {
    Step(ConnectionEvent::SessionStopped);
    sessionEndOpen = false;  // the program ends: no end-of-connection steps
    StopAndJoin(listenWorker);
    StopAndJoin(connectWorker);
    EndChatConnection();
    const auto [chat, listen] = SessionSockets();
    CloseSocket(chat);
    CloseSocket(listen);
    StopSenders();
}

}  // namespace chat
