// SPDX-License-Identifier: MIT
// The offer, the decision and the cancel of a file transfer, and the owner of
// its workers. Every handler runs on the GUI thread (the partner's messages
// are posted there in arrival order), which alone starts, stops and joins the
// workers and the animations.

#include "chat/transfer/negotiation.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "chat/notice/notice.h"
#include "chat/resources/resources.h"
#include "chat/session/sender.h"
#include "chat/session/session_window.h"
#include "chat/session/transfer_hooks.h"
#include "chat/state/connection_state.h"
#include "chat/state/local_address.h"
#include "chat/state/settings.h"
#include "chat/state/transfer_state.h"
#include "chat/transfer/file_name.h"
#include "chat/transfer/file_offer.h"
#include "chat/transfer/file_receive_worker.h"
#include "chat/transfer/file_send_worker.h"
#include "chat/transfer/transfer_texts.h"
#include "chat/transfer/transfer_window.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/status_window.h"
#include "platform/net/address.h"
#include "platform/sound/tone.h"
#include "shared/event.h"
#include "shared/message_boxes.h"

namespace chat {
namespace {

using namespace std::chrono_literals;
namespace tr = transfer;

constexpr int PathLimit = 1024;
constexpr auto DecisionFrame = 100ms;
constexpr int DecisionDots = 9;
constexpr auto FlashOn = 800ms;
constexpr auto FlashOffWithTones = 350ms;
constexpr auto FlashOff = 400ms;
constexpr auto RefusalNoticeTime = 2000ms;
constexpr auto Slice = 50ms;

// A worker of the file connection and the number of its start, so that the
// completion of an earlier worker never takes a later one away.
template <typename Worker>
struct WorkerSlot {
    std::unique_ptr<Worker> worker;
    int generation = 0;
};

// A short animation or notice thread that the GUI thread joins.
struct Animation {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
};

// GUI thread only.
struct Negotiation {
    std::string outgoingPath;  // OutgoingFilePath
    std::uint64_t outgoingSize = 0;
    std::optional<tr::IncomingOffer> incoming;
    WorkerSlot<tr::FileSendWorker> sender;
    WorkerSlot<tr::FileReceiveWorker> receiver;
    Animation decisionWait;
    Animation flasher;
    Animation notice;
};

Negotiation& State() {
    static auto* state = new Negotiation;  // stopped by StopTransfers, never destroyed at exit
    return *state;
}

// DecisionWaitDone: posted while no decision wait animation writes the title.
Event& DecisionWaitDone() {
    static auto* done = [] {
        auto* e = new Event;
        e->Post();
        return e;
    }();
    return *done;
}

void EnableMenu(int item, bool enabled) {
    if (const win::Hwnd frame = MainFrame; frame != win::NoWindow) win::EnableMenuItem(frame, item, enabled);
}

// Sleeps `duration` in short slices while `go` holds and no stop is asked.
template <typename Go>
void PauseWhile(std::chrono::milliseconds duration, const std::stop_token& stop, Go go) {
    for (auto left = duration; left > 0ms && go() && !stop.stop_requested(); left -= Slice)
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(Slice)));
}

void Stop(Animation& a) {
    if (!a.thread.joinable()) return;
    a.thread.request_stop();
    const auto running = a.running;
    win::WaitServingWorkers([running] { return !running->load(); });
    a.thread.join();
}

template <typename Body>
void Start(Animation& a, Body body) {
    Stop(a);
    a.running->store(true);
    a.thread = std::jthread([running = a.running, body = std::move(body)](std::stop_token stop) {
        body(stop);
        running->store(false);
    });
}

template <typename Worker>
void StopWorker(WorkerSlot<Worker>& slot) {
    if (slot.worker) slot.worker->RequestStop();
}

// Joins and drops a stopped or finished worker (never one that may still wait
// for the user: only a finished one, or at exit).
template <typename Worker>
void Reap(WorkerSlot<Worker>& slot) {
    if (!slot.worker) return;
    slot.worker->RequestStop();
    Worker* w = slot.worker.get();
    win::WaitServingWorkers([w] { return w->Finished(); });
    slot.worker.reset();
}

// The completion of a worker (on its own thread): the GUI thread drops it.
template <typename Worker>
std::function<void(tr::TransferResult)> ReapWhenDone(WorkerSlot<Worker> Negotiation::*which, int generation) {
    return [which, generation](tr::TransferResult) {
        win::PostToGui([which, generation] {
            WorkerSlot<Worker>& slot = State().*which;
            if (slot.generation == generation) Reap(slot);
        });
    };
}

tr::TransferEffects Effects() {
    return WindowTransferEffects([] { DecisionWaitDone().Wait(); });
}

void PlayTones(std::span<const tr::Tone> tones) {
    for (const tr::Tone& t : tones) sound::Beep(t.frequencyHz, t.ms);
}

// ---------------------------------------------------------------- offering side

void DecisionWaitWorker(const std::stop_token& stop) {
    TransferCancelled = 0;
    if (Settings.BeepSendFile != 0) PlayTones(tr::tones::OfferSent);
    const std::string text(tr::texts::WaitingForDecision);
    const auto waiting = [] { return AwaitingDecision != 0 && TransferCancelled == 0; };
    while (waiting() && !stop.stop_requested()) {
        SetTitleBar(text);
        PauseWhile(DecisionFrame, stop, waiting);
        for (int dots = 1; dots <= DecisionDots && waiting() && !stop.stop_requested(); ++dots) {
            SetTitleBar(text + " " + std::string(static_cast<std::size_t>(dots), '.'));
            PauseWhile(DecisionFrame, stop, waiting);
        }
    }
    DecisionWaitDone().Post();
    if (TransferCancelled != 0) ShowTitle();
    EnableMenu(CmdAbortTransfer, false);
    EnableMenu(CmdSendFile, true);
}

void StartDecisionWait() {
    Stop(State().decisionWait);
    DecisionWaitDone().Reset();
    Start(State().decisionWait, [](const std::stop_token& stop) { DecisionWaitWorker(stop); });
}

void OfferAccepted() {
    if (TransferCancelled != 0) {
        // The own offer was withdrawn meanwhile.
        FileConnecting = 0;
        TransferBusy = 0;
        AwaitingDecision = 0;
        StartSendControl(ControlCode::OfferRejected);
        return;
    }
    if (AwaitingDecision == 0) return;  // no own offer waits for an answer
    Negotiation& n = State();
    const auto partner = net::ParseDotted(PartnerAddress.Get());
    if (!partner) {
        AwaitingDecision = 0;
        PlaySessionNotice(SessionNotice::ConnectFailed);
        return;
    }
    TransferBusy = 1;
    tr::SendJob job;
    job.partnerAddress = *partner;
    job.filePort = Settings.FilePort;
    job.path = n.outgoingPath;
    job.size = n.outgoingSize;
    job.beepOnSuccess = Settings.BeepFileSentOk != 0;
    job.beepOnFailure = Settings.BeepFileSentFailed != 0;
    Reap(n.sender);
    const int generation = ++n.sender.generation;
    n.sender.worker = std::make_unique<tr::FileSendWorker>(std::move(job), ProgramTransferFlags(), Effects(),
                                                           ReapWhenDone(&Negotiation::sender, generation));
}

// ---------------------------------------------------------------- accepting side

void OfferFlasher(const std::stop_token& stop) {
    EnableMainItem(IncomingFileButton, true);
    const std::string text(tr::texts::IncomingFile);
    const auto flashing = [] { return OfferFlashing != 0; };
    while (flashing() && !stop.stop_requested()) {
        const bool tones = Settings.BeepIncomingFile != 0;
        if (tones) PlayTones(tr::tones::IncomingOffer);
        SetMainItemText(IncomingFileButton, text);
        PauseWhile(FlashOn, stop, flashing);
        SetMainItemText(IncomingFileButton, "");
        PauseWhile(tones ? FlashOffWithTones : FlashOff, stop, flashing);
    }
    SetMainItemText(IncomingFileButton, text);
}

// A short notice in the title bar, then the normal title again.
void ShowBriefly(std::string text) {
    Start(State().notice, [text = std::move(text)](const std::stop_token& stop) {
        SetTitleBar(text);
        PauseWhile(RefusalNoticeTime, stop, [] { return true; });
        ShowTitle();
    });
}

void ReceiveOffer(const std::string& work) {
    if (TransferBusy != 0) return;  // one offer or transfer at a time
    auto parsed = tr::ParseIncomingOffer(work);
    if (const auto* refusal = std::get_if<tr::OfferRefusal>(&parsed)) {
        // An offer that cannot be carried out would start a transfer that
        // cannot end: it is answered at once.
        StartSendControl(ControlCode::OfferRejected);
        ShowBriefly(std::string(tr::RefusalNotice(*refusal)));
        return;
    }
    TransferBusy = 1;
    EnableMenu(CmdSendFile, false);
    State().incoming = std::get<tr::IncomingOffer>(std::move(parsed));
    OfferFlashing = 1;
    Start(State().flasher, [](const std::stop_token& stop) { OfferFlasher(stop); });
}

// Prompt start paths: the folder with a "/" when it is longer than one character.
std::string StartFolder(const std::string& folder) {
    if (folder.size() <= 1) return {};
    return folder.back() == '/' ? folder : folder + "/";
}

std::optional<std::string> AcceptFileDialog(const tr::IncomingOffer& offer) {
    win::FileDialogSpec spec;
    spec.title = tr::OfferPrompt(offer.size);
    spec.okLabel = std::string(tr::texts::AcceptButton);
    spec.startPath = StartFolder(Settings.DownloadDir.Get());
    spec.save = true;
    spec.fileName = tr::SanitizeOfferedName(offer.fileName);
    spec.nameLimit = PathLimit;
    spec.onOk = [](win::Hwnd dialog, const std::string& path) {
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return true;
        WarningBox(dialog, std::string(tr::texts::AttentionCaption), std::string(tr::texts::TargetExists));
        return false;
    };
    return win::FileDialog(MainDialog, spec);
}

void OfferRejected() {
    Negotiation& n = State();
    const bool ownOfferWaiting = AwaitingDecision != 0;
    const bool acceptancePending = n.receiver.worker && !n.receiver.worker->Finished() && FileConnecting != 0;
    // A rejection that answers nothing must not end a running transfer.
    if (!ownOfferWaiting && !acceptancePending) return;
    OfferFlashing = 0;
    FileConnecting = 0;
    TransferBusy = 0;
    AwaitingDecision = 0;
    // The partner withdrew the offer this side accepted: its file listener
    // closes now instead of waiting for the time-out.
    if (acceptancePending) StopWorker(n.receiver);
    StartFlashNotice(NoticeCode::TransferRejected);
}

void TransferCancelledByPartner() {
    TransferCancelled = 1;
    if (AwaitingDecision != 0) {
        AwaitingDecision = 0;
        Start(State().notice, [](const std::stop_token&) { PlayTones(tr::tones::OfferCancelled); });
    }
    OfferFlashing = 0;
    TransferBusy = 0;
    FileConnecting = 0;
    StopWorker(State().sender);
    StopWorker(State().receiver);
}

void OnControlMessage(wire::ControlDigits digits, const std::string& work) {
    if (MainDialog == win::NoWindow) return;
    switch (digits) {
        case wire::ControlDigits::Offer:
            ReceiveOffer(work);
            break;
        case wire::ControlDigits::OfferAccepted:
            OfferAccepted();
            break;
        case wire::ControlDigits::OfferRejected:
            OfferRejected();
            break;
        case wire::ControlDigits::TransferCancelled:
            TransferCancelledByPartner();
            break;
        default:
            break;
    }
}

}  // namespace

void TransferControlMessage(wire::ControlDigits digits, const std::string& work) {
    win::PostToGui([digits, work] { OnControlMessage(digits, work); });
}

void InstallTransferHooks() {
    TransferHooks hooks;
    hooks.controlMessage = TransferControlMessage;
    hooks.offerSent = [] { win::PostToGui(StartDecisionWait); };
    hooks.disconnect = [] {
        StopWorker(State().sender);
        StopWorker(State().receiver);
    };
    SetTransferHooks(std::move(hooks));
}

void ChooseFileToSend() {
    win::FileDialogSpec spec;
    spec.title = std::string(tr::texts::SendDialogTitle);
    spec.okLabel = std::string(tr::texts::SendButton);
    spec.nameLabel = std::string(tr::texts::SendFileLabel);
    spec.startPath = StartFolder(Settings.UploadDir.Get());
    spec.nameLimit = PathLimit;
    spec.onSelected = [](const std::string& path) -> std::optional<std::string> {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (ec) return std::nullopt;
        return std::string(tr::texts::SelectedFileOpening) + std::to_string(size) +
               std::string(tr::texts::SelectedFileClosing);
    };
    const auto chosen = win::FileDialog(MainDialog, spec);
    if (!chosen) {
        TransferBusy = 0;
        EnableMenu(CmdSendFile, true);
        State().outgoingPath.clear();
        OfferFileName.Set("");
        OfferTail.Set("");
        return;
    }
    OfferDroppedFile(*chosen);
}

void OfferDroppedFile(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || path.size() >= PathLimit) {
        EnableMenu(CmdSendFile, true);
        WarningBox(MainDialog, std::string(tr::texts::AttentionCaption),
                   std::string(tr::texts::CouldNotOpenFile));
        return;
    }
    const tr::OutgoingOffer offer = tr::MakeOutgoingOffer(path, size);
    Negotiation& n = State();
    n.outgoingPath = path;
    n.outgoingSize = size;
    OfferFileName.Set(offer.fileName);
    OfferTail.Set(offer.tail);
    EnableMenu(CmdAbortTransfer, true);
    StartSendControl(ControlCode::Offer);
}

void AcceptIncomingOffer() {
    OfferFlashing = 0;
    EnableMainItem(IncomingFileButton, false);
    Negotiation& n = State();
    if (!n.incoming) return;
    const tr::IncomingOffer offer = *n.incoming;
    const auto chosen = AcceptFileDialog(offer);
    n.incoming.reset();
    if (!chosen) {
        TransferBusy = 0;
        EnableMenu(CmdSendFile, true);
        StartSendControl(ControlCode::OfferRejected);
        return;
    }
    TransferCancelled = 0;
    RefreshLocalAddress(LocalAddress);
    tr::ReceiveJob job;
    // An empty local address (no suitable interface) listens on every address.
    job.localAddress = net::ParseDotted(LocalAddress.Get()).value_or(net::AnyAddress);
    job.filePort = Settings.FilePort;
    job.targetPath = *chosen;
    job.size = offer.size;
    job.beepOnSuccess = Settings.BeepFileReceivedOk != 0;
    job.beepOnFailure = Settings.BeepFileReceivedFailed != 0;
    Reap(n.receiver);
    const int generation = ++n.receiver.generation;
    n.receiver.worker = std::make_unique<tr::FileReceiveWorker>(
        std::move(job), ProgramTransferFlags(), Effects(), ReapWhenDone(&Negotiation::receiver, generation));
    EnableMenu(CmdAbortTransfer, true);
    StartSendControl(ControlCode::OfferAccepted);
}

void AbortTransfer() {
    AwaitingDecision = 0;
    OfferFlashing = 0;
    TransferCancelled = 1;
    TransferBusy = 0;
    StartSendControl(ControlCode::Cancelled);
    StopWorker(State().sender);
    StopWorker(State().receiver);
}

void StopTransfers() {
    OfferFlashing = 0;
    AwaitingDecision = 0;
    Negotiation& n = State();
    Reap(n.sender);
    Reap(n.receiver);
    Stop(n.decisionWait);
    Stop(n.flasher);
    Stop(n.notice);
}

}  // namespace chat
