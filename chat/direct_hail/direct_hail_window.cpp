// SPDX-License-Identifier: MIT
// The direct-hail workers with the real settings, the status line, the
// notices, the box for an unknown host and dialog 271, "TCP/IP direct Hail".

#include "chat/direct_hail/direct_hail_window.h"

#include <memory>
#include <mutex>

#include "chat/direct_hail/direct_hail.h"
#include "chat/notice/notice.h"
#include "chat/resources/resources.h"
#include "chat/session/connection.h"
#include "chat/state/connection_state.h"
#include "chat/state/hail_argument.h"
#include "chat/state/hail_state.h"
#include "chat/state/local_address.h"
#include "chat/state/program_copies.h"
#include "chat/state/settings.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/status_window.h"
#include "shared/dialog_frame.h"
#include "shared/message_boxes.h"
#include "shared/placement.h"
#include "shared/worker_list.h"

namespace chat {
namespace {

constexpr int ConnectResult = 1;

// The workers that run, owned here and joined by the GUI thread when the
// main window is destroyed.
struct DirectHails {
    std::mutex mutex;  // guards the listener
    std::unique_ptr<DirectHailListener> listener;
    WorkerList<DirectHailSender> senders;
    // Dialog 271 while the listener shows it, and whether the listener is
    // being stopped: the stopper sets the flag and then closes the dialog; the
    // listener stores the dialog and then looks at the flag, so one of the two
    // always closes it.
    std::atomic<win::Hwnd> dialog{win::NoWindow};
    std::atomic<bool> stopping{false};
};
DirectHails& Hails() {
    static DirectHails hails;
    return hails;
}

void ShowStatusNow() { ShowStatus(Listening != 0 ? StatusKind::WhileListening : StatusKind::Normal); }

struct CallerParams : CreateParams {
    std::string words;    // the caller's own, as shown
    std::string address;  // where the call came from
};

std::intptr_t DirectHailProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog: {
            DialogFrameHelper(dialog, dialog, m);
            if (const auto* params = DialogParams<CallerParams>(dialog)) {
                win::SetItemText(dialog, DirectHailCaller, params->words);
                win::SetItemText(dialog, DirectHailAddress, params->address);
            }
            PlaceNearOwner(dialog, NearOwnerDx, NearOwnerDy);
            win::ActivateWindow(dialog);
            return 0;
        }
        case win::Msg::Command:
            // The listener destroys the dialog once it has the result: a
            // click may come before its modal loop has started.
            if (m.p1 == DirectHailConnect) {
                win::DismissDialog(dialog, ConnectResult);
            } else if (m.p1 == DirectHailDecline) {
                win::PostClose(dialog);
            }
            return 0;
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

// Dialog 271 on behalf of the listener's prompting thread; its result.
int AskToConnect(const std::string& received, const std::string& peerAddress) {
    DirectHails& hails = Hails();
    auto params = std::make_unique<CallerParams>();
    params->words = DirectHailShownText(received);
    params->address = peerAddress;
    const win::Hwnd dialog = OpenDialog(MainDialog, DirectHailDialogId, DirectHailProc, std::move(params));
    if (dialog == win::NoWindow) return 0;
    hails.dialog = dialog;
    if (hails.stopping) win::DestroyWindow(dialog);
    if (Settings.BeepHailReceived != 0) {
        PlayHailTones();
    }
    const int result = win::ProcessDialog(dialog);
    hails.dialog = win::NoWindow;
    win::DestroyWindow(dialog);
    return result;
}

// A hail was read: ask the user, then connect back to the caller, or start a
// second copy for it when a session is already connected.
void HandleDirectHail(const std::string& received, const std::string& peerAddress) {
    if (Settings.UnhideWhenHailed != 0) {
        if (const win::Hwnd frame = MainFrame; frame != win::NoWindow) {
            win::RestoreWindow(frame);
            win::ActivateWindow(frame);
        }
    }
    if (AskToConnect(received, peerAddress) != ConnectResult) return;
    if (Hails().stopping) return;
    PartnerAddress.Set(peerAddress);
    if (ListenButtonText() == ListenOnText) {
        if (const win::Hwnd frame = MainFrame; frame != win::NoWindow) win::SendCommand(frame, ListenButton);
    }
    if (Connected == 0) {
        // The session's workers are started by the GUI thread, which owns them.
        win::SendToGui([] {
            if (MainDialog != win::NoWindow) StartConnectByAddress();
        });
        return;
    }
    const std::optional<std::string> argument =
        CrossedHailArgument(peerAddress, Settings.TransmitPort, Settings.ReceivePort, Settings.FilePort);
    if (!argument) {
        win::PostToGui([] { WarningBox(MainDialog, CopyRefusedTitle, CopyRefusedText); });
        return;
    }
    HailArgument.Set(*argument);
    StartCopyWithHail();
}

DirectHailListenerEffects ListenerEffects() {
    DirectHailListenerEffects fx;
    const bool networkMode = Settings.MonitorMode == 1;
    fx.localAddress = [networkMode] {
        std::string address;
        if (networkMode) {
            NetworkAddress(address);
        } else {
            InternetAddress(address);
        }
        return address;
    };
    fx.setActive = [](bool active) {
        DirectHailActive = active ? 1 : 0;
        ShowStatusNow();
    };
    fx.noSocket = [] { PlayTone(1200, 50); };
    fx.enabled = [] { return Settings.DirectHailEnabled != 0; };
    fx.hailed = HandleDirectHail;
    return fx;
}

int DirectHailPortSetting() {
    const int port = Settings.DirectHailPort;
    return port > 0 ? port : DefaultDirectHailPort;
}

}  // namespace

void StopDirectHailListener() {
    DirectHails& hails = Hails();
    std::unique_ptr<DirectHailListener> listener;
    {
        std::lock_guard lock(hails.mutex);
        listener = std::move(hails.listener);
    }
    if (listener) {
        hails.stopping = true;
        listener->RequestStop();
        if (const win::Hwnd dialog = hails.dialog; dialog != win::NoWindow) win::DestroyWindow(dialog);
        listener->StopAndJoin(win::WaitServingWorkers);
        hails.stopping = false;
    }
    DirectHailActive = 0;
}

void StartDirectHailListener() {
    StopDirectHailListener();
    auto listener = std::make_unique<DirectHailListener>(DirectHailPortSetting(), ListenerEffects());
    std::lock_guard lock(Hails().mutex);
    Hails().listener = std::move(listener);
}

void StartSendDirectHail(const std::string& recordName, const std::string& host) {
    DirectHailTarget target{recordName, host, DirectHailPortSetting(), Settings.ReplyToName.Get()};
    DirectHailSendEffects fx;
    fx.resolve = [](const std::string& name) { return net::ResolveHost(name); };
    // The box is posted: the sender ends without waiting for the user.
    fx.cannotResolve = [] {
        win::PostToGui([] { WarningBox(MainDialog, CannotResolveTitle, CannotResolveText); });
    };
    fx.setNoticeHost = [](const std::string& name) { NoticeHost.Set(name); };
    fx.startNotice = [](NoticeCode code) { StartFlashNotice(code); };
    auto sender = std::make_unique<DirectHailSender>(std::move(target), std::move(fx));
    Hails().senders.Add(std::move(sender));
}

void StopDirectHails() {
    StopDirectHailListener();
    Hails().senders.StopAll(win::WaitServingWorkers);
}

}  // namespace chat
