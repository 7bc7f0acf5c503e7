// SPDX-License-Identifier: MIT
// The owner of the file transfer's negotiation. Its state is the state
// machine of offer_state.h, kept here and advanced on the GUI thread only:
// the user's commands run there, and everything that happens on another
// thread (the sender, the receiver's dispatcher, the file workers) is posted
// there as an event. After each step the transfer flags are written from the
// state, and the step's actions are carried out in order. This file alone
// starts, stops and joins the workers and the animations.

#include "chat/transfer/negotiation.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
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
#include "chat/transfer/offer_state.h"
#include "chat/transfer/transfer_texts.h"
#include "chat/transfer/transfer_window.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/status_window.h"
#include "platform/net/address.h"
#include "platform/sound/tone.h"
#include "shared/message_boxes.h"

namespace chat {
namespace {

using namespace std::chrono_literals;
namespace tr = transfer;
using tr::OfferAction;
using tr::OfferEvent;

constexpr int PathLimit = 1024;
constexpr auto DecisionFrame = 100ms;
constexpr int DecisionDots = 9;
constexpr auto FlashOn = 800ms;
constexpr auto FlashOffWithTones = 350ms;
constexpr auto FlashOff = 400ms;
constexpr auto RefusalNoticeTime = 2000ms;
constexpr auto Slice = 50ms;

// A worker of the file connection and the number of its start, so that the
// reports of an earlier worker never reach a later one.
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
    tr::OfferState state;
    std::string outgoingPath;  // OutgoingFilePath
    std::uint64_t outgoingSize = 0;
    // The partner's offer while it can be answered.
    std::optional<tr::IncomingOffer> incoming;
    // What the event being handled brought along.
    std::optional<tr::IncomingOffer> arrived;
    tr::OfferRefusal refusal = tr::OfferRefusal::NotAnOffer;
    std::string acceptedPath;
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

void EnableMenu(int item, bool enabled) {
    if (const win::Hwnd frame = MainFrame; frame != win::NoWindow) win::EnableMenuItem(frame, item, enabled);
}

// Sleeps `duration` in short slices while `go` holds and no stop is asked.
template <typename Go>
void PauseWhile(std::chrono::milliseconds duration, const std::stop_token& stop, Go go) {
    for (auto left = duration; left > 0ms && go() && !stop.stop_requested(); left -= Slice)
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(Slice)));
}

// Ends the thread and waits until it has stopped writing the window.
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

void Step(OfferEvent event);

// A worker's reports (on its own thread) become events of the GUI thread, as
// long as the worker is still the slot's current one.
template <typename Worker>
tr::WorkerReports ReportsOf(WorkerSlot<Worker> Negotiation::*which, int generation, OfferEvent connected,
                            OfferEvent over) {
    const auto post = [which, generation](OfferEvent event) {
        win::PostToGui([which, generation, event] {
            if ((State().*which).generation == generation) Step(event);
        });
    };
    tr::WorkerReports reports;
    reports.connected = [post, connected] { post(connected); };
    reports.over = [post, over](tr::TransferResult) { post(over); };
    return reports;
}

// The end of a worker's thread: the GUI thread joins and drops it.
template <typename Worker>
std::function<void(tr::TransferResult)> ReapWhenDone(WorkerSlot<Worker> Negotiation::*which, int generation) {
    return [which, generation](tr::TransferResult) {
        win::PostToGui([which, generation] {
            WorkerSlot<Worker>& slot = State().*which;
            if (slot.generation == generation) Reap(slot);
        });
    };
}

void PlayTones(std::span<const tr::Tone> tones) {
    for (const tr::Tone& t : tones) sound::Beep(t.frequencyHz, t.ms);
}

// ---------------------------------------------------------------- offering side

// The decision wait animation: its tones, then "Waiting for file transfer
// decision" with 0 to 9 dots, 100 ms each, until it is stopped.
void DecisionWait(const std::stop_token& stop) {
    if (Settings.BeepSendFile != 0) PlayTones(tr::tones::OfferSent);
    const std::string text(tr::texts::WaitingForDecision);
    const auto always = [] { return true; };
    while (!stop.stop_requested()) {
        SetTitleBar(text);
        PauseWhile(DecisionFrame, stop, always);
        for (int dots = 1; dots <= DecisionDots && !stop.stop_requested(); ++dots) {
            SetTitleBar(text + " " + std::string(static_cast<std::size_t>(dots), '.'));
            PauseWhile(DecisionFrame, stop, always);
        }
    }
}

void StartSender() {
    Negotiation& n = State();
    Reap(n.sender);
    const int generation = ++n.sender.generation;
    const auto partner = net::ParseDotted(PartnerAddress.Get());
    if (!partner) {
        PlaySessionNotice(SessionNotice::ConnectFailed);
        win::PostToGui([generation] {
            if (State().sender.generation == generation) Step(OfferEvent::SendOver);
        });
        return;
    }
    tr::SendJob job;
    job.partnerAddress = *partner;
    job.filePort = Settings.FilePort;
    job.path = n.outgoingPath;
    job.size = n.outgoingSize;
    job.beepOnSuccess = Settings.BeepFileSentOk != 0;
    job.beepOnFailure = Settings.BeepFileSentFailed != 0;
    n.sender.worker = std::make_unique<tr::FileSendWorker>(
        std::move(job),
        ReportsOf(&Negotiation::sender, generation, OfferEvent::SendConnected, OfferEvent::SendOver),
        WindowTransferEffects(), ReapWhenDone(&Negotiation::sender, generation));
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

// The accept dialog runs on the GUI thread; the events that come meanwhile
// are handled while it is open, and its answer is the next event.
void RunAcceptDialog() {
    Negotiation& n = State();
    if (!n.incoming) {
        Step(OfferEvent::RejectedByUser);
        return;
    }
    const tr::IncomingOffer offer = *n.incoming;
    const auto chosen = AcceptFileDialog(offer);
    if (!chosen) {
        Step(OfferEvent::RejectedByUser);
        return;
    }
    n.acceptedPath = *chosen;
    Step(OfferEvent::AcceptedByUser);
}

void StartReceiver() {
    Negotiation& n = State();
    const std::uint64_t size = n.incoming ? n.incoming->size : 0;
    RefreshLocalAddress(LocalAddress);
    tr::ReceiveJob job;
    // An empty local address (no suitable interface) listens on every address.
    job.localAddress = net::ParseDotted(LocalAddress.Get()).value_or(net::AnyAddress);
    job.filePort = Settings.FilePort;
    job.targetPath = n.acceptedPath;
    job.size = size;
    job.beepOnSuccess = Settings.BeepFileReceivedOk != 0;
    job.beepOnFailure = Settings.BeepFileReceivedFailed != 0;
    Reap(n.receiver);
    const int generation = ++n.receiver.generation;
    n.receiver.worker = std::make_unique<tr::FileReceiveWorker>(
        std::move(job),
        ReportsOf(&Negotiation::receiver, generation, OfferEvent::ReceiveConnected, OfferEvent::ReceiveOver),
        WindowTransferEffects(), ReapWhenDone(&Negotiation::receiver, generation));
}

// ---------------------------------------------------------------- the owner

void Publish(const tr::OfferState& state) {
    const tr::PublishedFlags flags = tr::FlagsOf(state);
    TransferBusy = flags.transferBusy;
    AwaitingDecision = flags.awaitingDecision;
    TransferCancelled = flags.transferCancelled;
    OfferFlashing = flags.offerFlashing;
    FileConnecting = flags.fileConnecting;
}

void Carry(OfferAction action) {
    Negotiation& n = State();
    switch (action) {
        case OfferAction::EnableAbort:
            EnableMenu(CmdAbortTransfer, true);
            break;
        case OfferAction::QueueOffer:
            StartSendControl(ControlCode::Offer);
            break;
        case OfferAction::ShowWaitingTitle:
            SetTitleBar(std::string(tr::texts::WaitingForDecision) + " .....");
            break;
        case OfferAction::StartDecisionWait:
            Start(n.decisionWait, [](const std::stop_token& stop) { DecisionWait(stop); });
            break;
        case OfferAction::StopDecisionWait:
            Stop(n.decisionWait);
            break;
        case OfferAction::RestoreTitle:
            ShowTitle();
            break;
        case OfferAction::TransferMenusIdle:
            EnableMenu(CmdAbortTransfer, false);
            EnableMenu(CmdSendFile, true);
            break;
        case OfferAction::WarnRequestFailed:
            // Posted: the box does not hold up the step that asked for it.
            win::PostToGui([] {
                if (MainDialog != win::NoWindow)
                    WarningBox(MainDialog, std::string(tr::texts::AttentionCaption),
                               std::string(tr::texts::OfferFailed));
            });
            break;
        case OfferAction::StartSender:
            StartSender();
            break;
        case OfferAction::StopSender:
            StopWorker(n.sender);
            break;
        case OfferAction::SendCancel:
            StartSendControl(ControlCode::Cancelled);
            break;
        case OfferAction::SendAcceptance:
            StartSendControl(ControlCode::OfferAccepted);
            break;
        case OfferAction::SendRejection:
            StartSendControl(ControlCode::OfferRejected);
            break;
        case OfferAction::PlayCancelTones:
            Start(n.notice, [](const std::stop_token&) { PlayTones(tr::tones::OfferCancelled); });
            break;
        case OfferAction::FlashRejected:
            StartFlashNotice(NoticeCode::TransferRejected);
            break;
        case OfferAction::TakeOffer:
            n.incoming = n.arrived;
            EnableMenu(CmdSendFile, false);
            break;
        case OfferAction::RefuseOffer:
            // An offer that cannot be carried out would start a transfer that
            // cannot end: it is answered at once.
            StartSendControl(ControlCode::OfferRejected);
            ShowBriefly(std::string(tr::RefusalNotice(n.refusal)));
            break;
        case OfferAction::StartFlashing:
            Start(n.flasher, [](const std::stop_token& stop) { OfferFlasher(stop); });
            break;
        case OfferAction::StopFlashing:
            // It ends within one slice; joined when it starts again or at the end.
            n.flasher.thread.request_stop();
            break;
        case OfferAction::DisableIncomingButton:
            EnableMainItem(IncomingFileButton, false);
            break;
        case OfferAction::OpenAcceptDialog:
            RunAcceptDialog();
            break;
        case OfferAction::EnableSendFile:
            EnableMenu(CmdSendFile, true);
            break;
        case OfferAction::StartReceiver:
            StartReceiver();
            break;
        case OfferAction::StopReceiver:
            StopWorker(n.receiver);
            break;
    }
}

// One step: the state advances, the flags follow it, the actions are carried
// out. An action may run the accept dialog, during which further steps are
// taken; each step works on the state as it is then.
void Step(OfferEvent event) {
    Negotiation& n = State();
    const tr::OfferStep step = tr::Advance(n.state, event);
    n.state = step.next;
    Publish(n.state);
    for (const OfferAction action : step.actions) Carry(action);
    const tr::PartnerOffer partner = State().state.partner;
    if (partner == tr::PartnerOffer::None) n.incoming.reset();
    n.arrived.reset();
}

void OnControlMessage(wire::ControlDigits digits, const std::string& work) {
    if (MainDialog == win::NoWindow) return;
    Negotiation& n = State();
    switch (digits) {
        case wire::ControlDigits::Offer: {
            auto parsed = tr::ParseIncomingOffer(work);
            if (const auto* refusal = std::get_if<tr::OfferRefusal>(&parsed)) {
                n.refusal = *refusal;
                Step(OfferEvent::UnusableOfferReceived);
            } else {
                n.arrived = std::get<tr::IncomingOffer>(std::move(parsed));
                Step(OfferEvent::OfferReceived);
            }
            break;
        }
        case wire::ControlDigits::OfferAccepted:
            Step(OfferEvent::Accepted);
            break;
        case wire::ControlDigits::OfferRejected:
            Step(OfferEvent::Rejected);
            break;
        case wire::ControlDigits::TransferCancelled:
            Step(OfferEvent::CancelledByPartner);
            break;
        default:
            break;
    }
}

// A step asked for from another thread.
void PostStep(OfferEvent event) {
    win::PostToGui([event] {
        if (MainDialog != win::NoWindow) Step(event);
    });
}

}  // namespace

void TransferControlMessage(wire::ControlDigits digits, const std::string& work) {
    win::PostToGui([digits, work] { OnControlMessage(digits, work); });
}

void InstallTransferHooks() {
    TransferHooks hooks;
    hooks.controlMessage = TransferControlMessage;
    hooks.offerLeaving = [] { PostStep(OfferEvent::OfferLeaving); };
    hooks.controlOutcome = [](ControlCode code, bool sent) {
        if (code == ControlCode::Offer) PostStep(sent ? OfferEvent::OfferSent : OfferEvent::OfferNotSent);
        if (code == ControlCode::OfferAccepted && !sent) PostStep(OfferEvent::AcceptanceNotSent);
    };
    hooks.connectionClosed = [] { Step(OfferEvent::ConnectionClosed); };
    hooks.disconnect = [] { Step(OfferEvent::Disconnected); };
    hooks.listeningStarted = [] { Step(OfferEvent::ListeningStarted); };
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
    Step(OfferEvent::OfferMade);
}

void AcceptIncomingOffer() { Step(OfferEvent::AcceptPressed); }

void AbortTransfer() { Step(OfferEvent::AbortedByUser); }

void StopTransfers() {
    Negotiation& n = State();
    Stop(n.decisionWait);
    Stop(n.flasher);
    Reap(n.sender);
    Reap(n.receiver);
    Stop(n.notice);
}

}  // namespace chat
