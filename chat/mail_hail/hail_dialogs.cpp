// SPDX-License-Identifier: MIT
// The hail prompt and the hail log list. Their procedures run on the GUI
// thread; every value that came in a mail is shown without its control
// characters, and an address or ports that cannot be used change nothing.

#include "chat/mail_hail/hail_dialogs.h"

#include <memory>
#include <string>

#include "chat/hail/hail_answer.h"
#include "chat/resources/resources.h"
#include "chat/session/connection.h"
#include "chat/state/connection_state.h"
#include "chat/state/hail_argument.h"
#include "chat/state/program_copies.h"
#include "chat/state/settings.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/status_window.h"
#include "shared/dialog_frame.h"
#include "shared/message_boxes.h"

namespace chat {
namespace {

// Two entry points fill a HailDialogParams and pass it through RunHailDialog to one shared window
// procedure. The params' prompt flag chooses the control ids and the few places where the prompt
// and the log list behave differently. FillList ties the list rows to slots of the hail table;
// selecting a row goes to ShowHail, and the connect button goes to ConnectCommand. A connect hands
// over through shared program state: the partner address and, when the plan asks for it, the ports
// must be stored before StartConnectByAddress runs.
constexpr int DarkBlue = 9;

// The ids of one of the two dialogs (the same numbers, each dialog's own names).
struct Ids {
    // PromptIds and LogIds are filled by position and the members are plain ints, so reordering
    // them still compiles but swaps controls.
    int senders, connect, dismiss, hailer, date, replyTo, autoSync, note;
};
constexpr Ids PromptIds{PromptSenders, PromptConnect, PromptDismiss,  PromptHailer,
                        PromptDate,    PromptReplyTo, PromptAutoSync, PromptNote};
constexpr Ids LogIds{LogSenders, LogConnect, LogCancel, LogHailer, LogDate, LogReplyTo, LogAutoSync, LogNote};

struct HailDialogParams : CreateParams {
    bool prompt = true;  // dialog 260; else the log list 580
    HailTable hails{};
    // Bounds the index in ShowHail and ConnectCommand; slots from count on are not shown.
    int count = 0;
    const Ids& ids() const { return prompt ? PromptIds : LogIds; }
};

// The command goes out only while the button reads ListenOnText; with another text or no main
// frame the call does nothing.
void SwitchListeningOff() {
    const win::Hwnd frame = MainFrame;
    if (frame != win::NoWindow && ListenButtonText() == ListenOnText) win::SendCommand(frame, ListenButton);
}

// Takes a table index, not a list position. Out of range it leaves the fields as they are, so
// FillList can ask for index 0 even when the table is empty.
void ShowHail(win::Hwnd dialog, const HailDialogParams& p, int index) {
    if (index < 0 || index >= p.count) return;
    const HailEntry& hail = p.hails[static_cast<std::size_t>(index)];
    const Ids& ids = p.ids();
    win::SetItemText(dialog, ids.hailer, HailerLine(hail));
    win::SetItemText(dialog, ids.date, Printable(hail.Date));
    win::SetItemText(dialog, ids.replyTo, Printable(hail.ReplyTo));
    win::SetItemText(dialog, ids.note, Printable(hail.Note));
}

void FillList(win::Hwnd dialog, const HailDialogParams& p) {
    const Ids& ids = p.ids();
    win::SetColorIndex(win::Control(dialog, ids.hailer), win::PresParam::Foreground, DarkBlue);
    win::SetColorIndex(win::Control(dialog, ids.date), win::PresParam::Foreground, DarkBlue);
    for (int i = 0; i < p.count; ++i) {
        const int item =
            win::ListInsert(dialog, ids.senders, Printable(p.hails[static_cast<std::size_t>(i)].From));
        // The row carries its table index as a handle; the selection handlers go through it
        // instead of taking the row position for the index.
        win::ListSetHandle(dialog, ids.senders, item, i);
    }
    // A stored value other than 1 shows as unchecked. ConnectCommand reads the box when
    // connecting, and nothing here writes it back to the settings.
    win::SetCheck(dialog, ids.autoSync, Settings.AutoSyncPortsFromHail == 1 ? 1 : 0);
    if (p.count > 0) win::ListSelect(dialog, ids.senders, 0, true);
    ShowHail(dialog, p, 0);
}

// The ports of a hail taken over, crossed where the sender's differ.
void TakeOverPorts(const PortTriple& announced) {
    const PortTriple own{Settings.ReceivePort, Settings.TransmitPort, Settings.FilePort};
    const PortSync sync = SyncPortsFromHail(announced, own);
    // Cleared and saved even when the ports already match.
    Settings.UseMachineIp = 0;
    if (!sync.alreadyMatch) {
        // Comes before the assignments, so the listen command is sent while Settings still holds
        // the old ports.
        SwitchListeningOff();
        Settings.ReceivePort = sync.ports.receive;
        Settings.TransmitPort = sync.ports.transmit;
        Settings.FilePort = sync.ports.file;
    }
    SaveSettings();
    if (!sync.alreadyMatch) ShowTitle();
}

// Checks the selection and its handle, then lets PlanHailConnect choose the action from the hail,
// the box, whether the program is already connected, and which dialog this is. Nothing and Refuse
// leave the dialog open, so the user can pick another hail.
void ConnectCommand(win::Hwnd dialog, HailDialogParams& p) {
    const Ids& ids = p.ids();
    const int item = win::ListSelection(dialog, ids.senders);
    if (item < 0) return;
    const auto index = win::ListHandle(dialog, ids.senders, item);
    if (index < 0 || index >= p.count) return;
    const HailEntry& hail = p.hails[static_cast<std::size_t>(index)];
    const bool autoSync = win::Check(dialog, ids.autoSync) == 1;
    const HailConnectPlan plan =
        PlanHailConnect(hail, autoSync, ListenButtonText() == ConnectedText, p.prompt);
    switch (plan.action) {
        case HailConnectAction::Nothing:
            return;
        case HailConnectAction::Refuse:
            WarningBox(dialog, std::string(UnusableHailTitle), std::string(plan.refusal));
            return;
        case HailConnectAction::StartCopy:
            // The argument must be stored before the copy is started. This instance's partner
            // address and ports stay untouched.
            HailArgument.Set(plan.hailArgument);
            StartCopyWithHail();
            win::PostClose(dialog);
            return;
        case HailConnectAction::Connect:
            break;
    }
    const win::Hwnd frame = MainFrame;
    if (p.prompt && Settings.UnhideWhenHailed != 0 && frame != win::NoWindow) {
        win::RestoreWindow(frame);
        win::ActivateWindow(frame);
    }
    PartnerAddress.Set(plan.address);
    if (plan.syncPorts) TakeOverPorts(*plan.syncPorts);
    StartConnectByAddress();
    ShowStatus(StatusKind::Normal);
    win::PostClose(dialog);
}

std::intptr_t HailDialogProc(win::Hwnd dialog, const win::Message& m) {
    const win::Hwnd frame = win::FrameOf(dialog);
    auto* p = DialogParams<HailDialogParams>(dialog);
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(frame, dialog, m);
            // The lookup at the top ran before DialogFrameHelper handled this message, so the
            // pointer is fetched again; without params the dialog stays unfilled.
            if ((p = DialogParams<HailDialogParams>(dialog)) == nullptr) return 0;
            // The prompt has its hails filled in before listening is switched off; the log list
            // does it the other way round.
            if (p->prompt) {
                FillList(dialog, *p);
                SwitchListeningOff();
            } else {
                SwitchListeningOff();
                FillList(dialog, *p);
            }
            return 0;
        case win::Msg::Control:
            if (p == nullptr || m.p1 != p->ids().senders) return 0;
            if (m.p2 == static_cast<std::intptr_t>(win::Notify::Selected)) {
                const int item = win::ListSelection(dialog, p->ids().senders);
                if (item >= 0)
                    ShowHail(dialog, *p, static_cast<int>(win::ListHandle(dialog, p->ids().senders, item)));
            } else if (m.p2 == static_cast<std::intptr_t>(win::Notify::Enter) && !p->prompt) {
                // Enter on a row connects only in the log list; in the prompt it takes the connect
                // button.
                ConnectCommand(dialog, *p);
            }
            return 0;
        case win::Msg::Command:
            if (p == nullptr) return 0;
            // ConnectCommand only posts the close, so p is still read on the next line.
            if (m.p1 == p->ids().connect) ConnectCommand(dialog, *p);
            if (m.p1 == p->ids().dismiss) win::PostClose(dialog);
            return 0;
        default:
            return DialogFrameHelper(frame, dialog, m);
    }
}

// Ownership of params moves to OpenFrameDialog. If no frame comes back, the function returns
// without a message; otherwise it stays in ProcessDialog.
void RunHailDialog(win::Hwnd owner, int dialogId, const std::string& title,
                   std::unique_ptr<HailDialogParams> params) {
    constexpr std::uint32_t flags =
        win::FrameTitleBar | win::FrameSysMenu | win::FrameTaskList | win::FrameSizeBorder;
    const win::Hwnd frame = OpenFrameDialog(owner, dialogId, HailDialogProc, title, flags, std::move(params));
    if (frame != win::NoWindow) win::ProcessDialog(frame);
}

}  // namespace

void HailPromptDialog(win::Hwnd owner, const HailTable& hails, int count) {
    auto params = std::make_unique<HailDialogParams>();
    params->prompt = true;
    params->hails = hails;
    // Keeps later indexing inside the table: a count of -1 becomes 0 and gives an empty list, and
    // one above HailTableSlots is cut to it.
    params->count = std::clamp(count, 0, HailTableSlots);
    RunHailDialog(owner, HailPromptDialogId, "You are being hailed!", std::move(params));
}

void HailLogDialog(win::Hwnd owner) {
    auto params = std::make_unique<HailDialogParams>();
    params->prompt = false;
    if (ReadHailLog(HailLogFileName, params->hails) < 0) {
        // The dialog procedure, which otherwise does this at start, does not run on this path.
        SwitchListeningOff();
        WarningBox(owner, "Attention!", "No log file found.");
        return;
    }
    params->count = CountLogRecords(params->hails);
    RunHailDialog(owner, HailLogDialogId, "Vantrel log list", std::move(params));
}

}  // namespace chat
