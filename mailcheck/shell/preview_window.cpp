// SPDX-License-Identifier: MIT
// The preview window (dialog 260 in its frame), the base-name dialog (261)
// and the view windows (262): the adapter between the preview's runs and the
// window layer. The message table belongs to the window and is written only
// on the GUI thread; each run works on its own owned worker and session, and
// closing the window cancels that session's socket and joins the worker.

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "mailcheck/check/check_worker.h"
#include "mailcheck/check/mailbox.h"
#include "mailcheck/preview/message_table.h"
#include "mailcheck/preview/preview_run.h"
#include "mailcheck/preview/preview_texts.h"
#include "mailcheck/resources/resources.h"
#include "mailcheck/shell/checker_window.h"
#include "mailcheck/state/checker_flags.h"
#include "platform/files/private_file.h"
#include "platform/sound/tone.h"
#include "shared/dialog_frame.h"
#include "shared/message_boxes.h"
#include "shared/placement.h"

namespace mailcheck {
namespace {

// Lists the messages of a mailbox and lets the user view, download or delete them. PreviewProc
// turns buttons and list events into PreviewCommand calls, which collect the chosen rows on the
// GUI thread and start a run on a worker. A run takes copies of what it needs and reports back
// through PreviewEffects or posted calls; those that need the message table first look up the
// dialog's parameters again, because the window may have closed. Query results pass through a
// ListFeed. A list row, a table index and a message number minus one are the same number, and the
// code relies on that throughout.
constexpr const char* PreviewTitle = "Courlet Preview";
constexpr std::uint32_t PreviewFrameFlags = win::FrameTitleBar | win::FrameSysMenu | win::FrameSizeBorder |
                                            win::FrameMinButton | win::FrameMaxButton | win::FrameTaskList;
// PreviewQuit is greyed with the others, so during a run the window is closed from its frame.
constexpr std::array PreviewControls = {
    PreviewDeleteSelected, PreviewDate,      PreviewSubject,       PreviewSize,       PreviewDownloadSelected,
    PreviewFromList,       PreviewQuit,      PreviewTotalMessages, PreviewTotalBytes, PreviewQuery,
    PreviewDownloadAll,    PreviewDeleteAll, PreviewView};
// In bytes; a longer base name is cut before it is checked.
constexpr std::size_t MaxBaseName = 260;
// Files 0 to 8 of a base name are looked for before a download, so at most nine questions are
// asked.
constexpr int LastAskedFileIndex = 8;
constexpr std::size_t MaxDraggedText = 4096;

using Run = std::function<void(mail::Pop3Session&, std::stop_token)>;

// The entries a query has listed and the GUI thread has not shown yet. The
// query hands them over as they come; the GUI thread takes all that have
// gathered at once, so the list is not redrawn for every message.
struct ListFeed {
    // Guards both fields below, which the query's worker and the GUI thread share.
    std::mutex mutex;
    // The zero-based table index and its entry, in the order the query reported them.
    std::vector<std::pair<int, MessageEntry>> pending;
    // True while a TakeListed call is queued and has not yet emptied pending, so that one call at
    // a time is waiting.
    bool takePosted = false;
};

struct PreviewParams : CreateParams {
    MessageTable table;                   // GUI thread only
    // Compared by pointer in TakeListed to tell the current query from an older one.
    std::shared_ptr<ListFeed> feed;       // the running query's, GUI thread only
    std::unique_ptr<CheckWorker> worker;  // the one running (or last) worker
};

struct ViewParams : CreateParams {
    std::string text;
    // The line limit in force when the text was fetched; used for the window title only.
    int maxLines = 0;
};

// While a worker runs the controls are greyed and the pointer over the
// window is the wait pointer.
void DisablePreviewControls(win::Hwnd dialog) {
    // Must follow the join of the previous worker; otherwise that run could enable the controls
    // again while the new one works.
    for (int id : PreviewControls) win::EnableItem(dialog, id, false);
    win::SetWaitPointer(dialog, true);
}

void EnablePreviewControls(win::Hwnd dialog) {
    for (int id : PreviewControls) win::EnableItem(dialog, id, true);
    win::SetWaitPointer(dialog, false);
}

void ClearPreviewFields(win::Hwnd dialog) {
    for (int id : {PreviewDate, PreviewSubject, PreviewSize, PreviewTotalMessages, PreviewTotalBytes})
        win::SetItemText(dialog, id, "");
}

void ShowEntry(win::Hwnd dialog, const MessageEntry& e) {
    win::SetItemText(dialog, PreviewDate, DisplayHeaderValue(e.date));
    win::SetItemText(dialog, PreviewSubject, DisplayHeaderValue(e.subject));
    win::SetItemText(dialog, PreviewSize, DisplayHeaderValue(e.size));
}

std::intptr_t ViewProc(win::Hwnd dialog, const win::Message& m);

void OpenViewWindow(const std::string& text, int maxLines) {
    auto params = std::make_unique<ViewParams>();
    params->text = text;
    params->maxLines = maxLines;
    // No ProcessDialog follows, so this does not wait for the window to close, and one run can
    // open several. The parameters pass to the dialog.
    OpenFrameDialog(win::Desktop, ViewWindowId, ViewProc, "View mail", PreviewFrameFlags, std::move(params));
}

// On the GUI thread: shows what the feed holds, unless a newer query has
// replaced it or the window is gone.
void TakeListed(win::Hwnd dialog, const std::shared_ptr<ListFeed>& feed) {
    // Swapped out under the lock and drawn after it, so the worker can go on adding entries while
    // the list is filled.
    std::vector<std::pair<int, MessageEntry>> entries;
    {
        std::lock_guard lock(feed->mutex);
        entries.swap(feed->pending);
        // Cleared under the same lock as the swap: an entry added later finds it false and posts a
        // new call, so none is left behind.
        feed->takePosted = false;
    }
    auto* params = DialogParams<PreviewParams>(dialog);
    if (params == nullptr || params->feed != feed) return;
    for (const auto& [index, e] : entries) {
        // The row inserted next must line up with this index, because a selected row is later used
        // to look up the table.
        params->table[index] = e;
        win::ListInsert(dialog, PreviewFromList, DisplayHeaderValue(e.from));
        // The first message is shown and selected as soon as it arrives, without waiting for the
        // rest of the query.
        if (index == 0) {
            ShowEntry(dialog, e);
            win::ListSelect(dialog, PreviewFromList, 0, true);
        }
    }
}

// The effects hold the dialog handle and never the parameters, because the runs call them on a
// worker while the table belongs to the GUI thread.
PreviewEffects EffectsFor(win::Hwnd dialog) {
    PreviewEffects fx;
    fx.showTotals = [dialog](const std::string& count, const std::string& bytes) {
        win::SetItemText(dialog, PreviewTotalMessages, DisplayHeaderValue(count));
        win::SetItemText(dialog, PreviewTotalBytes, DisplayHeaderValue(bytes));
    };
    // Does nothing for views and downloads; StartQuery puts its own function here.
    fx.listed = [](int, const MessageEntry&) {};
    fx.setTitle = [dialog](const std::string& title) { win::SetWindowText(win::FrameOf(dialog), title); };
    fx.openView = [](const std::string& text) {
        // Read at the time of the fetch, so the title fits the text even if the setting changes
        // before the window opens.
        const int maxLines = CurrentCheckerSettings().MaxLinesToDownload;
        // The text is copied into the call, since the reference may be gone by the time the GUI
        // thread runs it.
        win::PostToGui([text, maxLines] { OpenViewWindow(text, maxLines); });
    };
    fx.beep = [] { sound::Beep(400, 50); };
    return fx;
}

// Starts a run on a new worker; the controls stay disabled until it ends.
void StartPreviewWorker(win::Hwnd dialog, Run run) {
    auto* params = DialogParams<PreviewParams>(dialog);
    if (params == nullptr) return;
    // One worker runs at a time. The old run may be inside win::SendToGui, which needs this
    // thread, so the join waits through WaitServingWorkers.
    if (params->worker) params->worker->StopAndJoin(win::WaitServingWorkers);
    DisablePreviewControls(dialog);
    params->worker = std::make_unique<CheckWorker>(
        CheckerPop3Options(), [dialog, run = std::move(run)](mail::Pop3Session& pop, std::stop_token stop) {
            run(pop, stop);
            // A stopped run leaves the controls alone: either the window is closing or a newer run
            // has them greyed.
            if (!stop.stop_requested()) EnablePreviewControls(dialog);
        });
}

void StartQuery(win::Hwnd dialog) {
    auto* params = DialogParams<PreviewParams>(dialog);
    if (params == nullptr) return;
    // List, fields and table are emptied together, so no row can point at an entry of the previous
    // query.
    win::ListDeleteAll(dialog, PreviewFromList);
    ClearPreviewFields(dialog);
    params->table.Clear();
    auto feed = std::make_shared<ListFeed>();
    // Replaced before the old worker is joined. What that worker still posts carries the old feed,
    // and TakeListed drops it.
    params->feed = feed;
    StartPreviewWorker(dialog, [dialog, feed](mail::Pop3Session& pop, std::stop_token stop) {
        PreviewEffects fx = EffectsFor(dialog);
        fx.listed = [dialog, feed](int index, const MessageEntry& e) {
            std::lock_guard lock(feed->mutex);
            feed->pending.emplace_back(index, e);
            // If the flag was already true, the queued call will take this entry too. Three
            // messages that arrive before the GUI thread wakes cost one call and give three rows.
            if (std::exchange(feed->takePosted, true)) return;
            win::PostToGui([dialog, feed] { TakeListed(dialog, feed); });
        };
        RunQuery(pop, stop, CurrentCheckerSettings(), fx);
        // Hands over the rest before the run returns, and so before the controls are enabled. If
        // the posted call has already taken everything, the feed is empty and nothing is added
        // twice.
        if (!stop.stop_requested()) win::SendToGui([dialog, feed] { TakeListed(dialog, feed); });
    });
}

std::vector<int> SelectedPositions(win::Hwnd dialog) {
    std::vector<int> positions;
    // Each call continues after the row found last; a negative result ends the walk. Rows 1 and 4
    // selected give {1, 4}.
    for (int i = win::ListSelection(dialog, PreviewFromList); i >= 0;
         i = win::ListSelection(dialog, PreviewFromList, i))
        positions.push_back(i);
    return positions;
}

std::vector<int> AllPositions(win::Hwnd dialog) {
    // Three rows give {0, 1, 2}; an empty list gives an empty vector.
    std::vector<int> positions(static_cast<std::size_t>(win::ListCount(dialog, PreviewFromList)));
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<int>(i);
    return positions;
}

// A message as the report names it: its sender and subject as the list shows them.
Describe ListedAs(win::Hwnd dialog) {
    // Sender and subject are each cut to this many bytes, so a long header cannot swell the
    // warning box.
    constexpr std::size_t Shown = 60;
    const auto* params = DialogParams<PreviewParams>(dialog);
    if (params == nullptr) return {};
    // The table is copied, so the names stay right after a new query has cleared the list. Message
    // 1 is table[0]; a number outside the table gives an empty name.
    return [table = params->table](long long number) {
        if (number < 1 || number > MessageTableSize) return std::string{};
        const MessageEntry& e = table[static_cast<int>(number - 1)];
        return DisplayHeaderValue(e.from).substr(0, Shown) + ", \"" +
               DisplayHeaderValue(e.subject).substr(0, Shown) + "\"";
    };
}

// On the GUI thread, after a run: the messages it did not get, if any.
void TellMissed(win::Hwnd dialog, const std::function<std::string(const Describe&)>& text) {
    // The text is built on the GUI thread, because ListedAs reads the table. The window may have
    // closed since the post, which the null test catches.
    win::PostToGui([dialog, text] {
        if (DialogParams<PreviewParams>(dialog) == nullptr) return;
        WarningBox(dialog, "Attention!", text(ListedAs(dialog)));
    });
}

std::vector<long long> Numbers(const std::vector<int>& positions) {
    std::vector<long long> numbers;
    // POP3 numbers messages from 1, so row 0 is message 1.
    for (int p : positions) numbers.push_back(p + 1);
    return numbers;
}

// The checks before an action: messages listed, and a selection where it needs one.
bool MayAct(win::Hwnd dialog, const std::string& what, bool needsSelection) {
    if (win::ListCount(dialog, PreviewFromList) == 0) {
        WarningBox(dialog, "Attention!",
                   "You must have some mail messages before you can " + what + " them!");
        return false;
    }
    // Asked only after the empty list has been ruled out, so the user sees one warning and the one
    // that fits.
    if (needsSelection && win::ListSelection(dialog, PreviewFromList) < 0) {
        WarningBox(dialog, "Attention!", "No mail message have been selected!");
        return false;
    }
    return true;
}

std::intptr_t BaseNameProc(win::Hwnd dialog, const win::Message& m);

void Download(win::Hwnd dialog, const std::vector<int>& positions) {
    // BaseNameProc gives 1 only after OK has passed its checks; any other result ends the download
    // before a worker is started.
    if (RunModalDialog(dialog, BaseNameDialogId, BaseNameProc) != 1) return;
    // Copied now, so the files get the name the user has just confirmed and the report names the
    // same one.
    const std::string base = CurrentCheckerSettings().DownloadBaseName;
    StartPreviewWorker(
        dialog, [dialog, base, numbers = Numbers(positions)](mail::Pop3Session& pop, std::stop_token stop) {
            const FetchOutcome outcome =
                RunDownload(pop, stop, CurrentCheckerSettings(), base, numbers, EffectsFor(dialog));
            if (stop.stop_requested() || outcome.missed.empty()) return;
            TellMissed(dialog, [base, outcome](const Describe& describe) {
                return NotSavedText(outcome.missed, describe, base, outcome.done);
            });
        });
}

void Delete(win::Hwnd dialog, const std::vector<int>& positions, const char* text) {
    // With Yes and No as the buttons, BoxDefault2 makes No the default, so a hasty Enter deletes
    // nothing.
    const int answer = win::MessageBox(dialog, "Are You Sure ...", text,
                                       win::BoxYesNo | win::BoxIconQuestion | win::BoxDefault2);
    if (answer == win::BoxResultNo) return;
    // Looked up after the box has closed, since the preview window may have gone while it was
    // open.
    auto* params = DialogParams<PreviewParams>(dialog);
    if (params == nullptr) return;
    std::vector<ListedMessage> messages;
    // Taken here because the worker must not read the table. Row 2 becomes message 3 with its uid
    // and print, which tell RunDelete which message was listed and not just its number.
    for (int p : positions) messages.push_back({p + 1, params->table[p].uid, params->table[p].print});
    StartPreviewWorker(dialog, [dialog, messages](mail::Pop3Session& pop, std::stop_token stop) {
        const DeleteOutcome outcome = RunDelete(pop, stop, CurrentCheckerSettings(), messages);
        if (stop.stop_requested()) return;
        // A new query follows every delete that was not stopped, because the numbers shift in the
        // next session: with message 2 gone, the former 3 becomes 2.
        win::PostToGui([dialog, spared = outcome.spared] {
            if (DialogParams<PreviewParams>(dialog) == nullptr) return;
            // Named as the list showed them, before the fresh query empties it.
            const std::string told = spared.empty() ? std::string{} : SparedText(spared, ListedAs(dialog));
            // Started before the warning, so the list is already being refilled while the box is
            // open.
            StartQuery(dialog);
            if (!told.empty()) WarningBox(dialog, "Attention!", told);
        });
    });
}

void PreviewCommand(win::Hwnd dialog, int command) {
    switch (command) {
        case PreviewQuery:
            StartQuery(dialog);
            break;
        case PreviewView:
            if (!MayAct(dialog, "view", true)) break;
            // The selection is read while the arguments are built, on the GUI thread and before
            // the controls are greyed.
            StartPreviewWorker(dialog, [dialog, numbers = Numbers(SelectedPositions(dialog))](
                                           mail::Pop3Session& pop, std::stop_token stop) {
                const FetchOutcome outcome =
                    RunView(pop, stop, CurrentCheckerSettings(), numbers, EffectsFor(dialog));
                if (stop.stop_requested() || outcome.missed.empty()) return;
                TellMissed(dialog, [outcome](const Describe& describe) {
                    return NotShownText(outcome.missed, describe);
                });
            });
            break;
        case PreviewDownloadSelected:
            if (MayAct(dialog, "download", true)) Download(dialog, SelectedPositions(dialog));
            break;
        case PreviewDownloadAll:
            if (MayAct(dialog, "download", false)) Download(dialog, AllPositions(dialog));
            break;
        case PreviewDeleteSelected:
            if (MayAct(dialog, "delete", true))
                Delete(
                    dialog, SelectedPositions(dialog),
                    "Press Yes to delete all SELECTED messages in your mail box or No to cancel operation.");
            break;
        case PreviewDeleteAll:
            if (MayAct(dialog, "delete", false))
                Delete(dialog, AllPositions(dialog),
                       "Press Yes to delete ALL messages in your mail box or No to cancel operation.");
            break;
        case PreviewQuit:
            win::PostClose(dialog);
            break;
        default:
            break;
    }
}

std::intptr_t PreviewProc(win::Hwnd dialog, const win::Message& m) {
    const win::Hwnd frame = win::FrameOf(dialog);
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(frame, dialog, m);
            // Held until Destroy sets it back to 0.
            ChecksPaused = 1;
            SaveCheckerSettings();
            if (CurrentCheckerSettings().QueryOnPreviewOpen != 0) StartQuery(dialog);
            return 0;
        case win::Msg::Command:
            // The command id is in the low 16 bits; higher bits are dropped.
            PreviewCommand(dialog, static_cast<int>(m.p1 & 0xffff));
            return 0;
        case win::Msg::Control:
            if (m.p1 != PreviewFromList) return 0;
            // Enter on the list does the same as the View button, including the check for a
            // selection.
            if (m.p2 == static_cast<std::intptr_t>(win::Notify::Enter)) {
                PreviewCommand(dialog, PreviewView);
            } else if (m.p2 == static_cast<std::intptr_t>(win::Notify::Selected)) {
                // Cleared first, so nothing of the former message remains when no row is selected.
                for (int id : {PreviewDate, PreviewSubject, PreviewSize}) win::SetItemText(dialog, id, "");
                const int first = win::ListSelection(dialog, PreviewFromList);
                auto* params = DialogParams<PreviewParams>(dialog);
                // With several rows selected the fields show the first. The upper bound keeps a
                // row beyond the table from being looked up.
                if (first >= 0 && first < MessageTableSize && params != nullptr)
                    ShowEntry(dialog, params->table[first]);
            }
            return 0;
        case win::Msg::Destroy: {
            PreviewRequested = 0;
            ChecksPaused = 0;
            // Joined before the helper handles Destroy, because the run still uses the dialog
            // handle and these parameters own the worker.
            if (auto* params = DialogParams<PreviewParams>(dialog); params != nullptr && params->worker)
                params->worker->StopAndJoin(win::WaitServingWorkers);  // its exchange is abandoned
            return DialogFrameHelper(frame, dialog, m);
        }
        default:
            return DialogFrameHelper(frame, dialog, m);
    }
}

std::intptr_t ViewProc(win::Hwnd dialog, const win::Message& m) {
    const win::Hwnd frame = win::FrameOf(dialog);
    switch (m.msg) {
        case win::Msg::InitDialog: {
            DialogFrameHelper(frame, dialog, m);
            win::SetIcon(frame, ViewWindowId);
            if (auto* params = DialogParams<ViewParams>(dialog)) {
                win::SetWindowText(frame, ViewTitle(params->maxLines, params->text));
                win::SetItemText(dialog, ViewTextField, DisplayMessageText(ViewText(params->text)));
            }
            // The file is written when the user starts to drag, so it holds the text shown at that
            // moment.
            win::SetDragSource(dialog, ViewTextField, [dialog] {
                std::error_code ec;
                const std::string path = (std::filesystem::current_path(ec) / "TEMP.TXT").string();
                const std::string text = win::ItemText(dialog, ViewTextField).substr(0, MaxDraggedText);
                // No drag starts if the current folder is unknown or the file could not be
                // written.
                if (ec || !files::ReplacePrivateFile(path, text, path + ".XXXXXX")) return;
                win::DragFileOut(dialog, ViewTextField, path, CheckerWindowId);
            });
            return 0;
        }
        default:
            return DialogFrameHelper(frame, dialog, m);
    }
}

std::intptr_t BaseNameProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog: {
            DialogFrameHelper(dialog, dialog, m);
            PlaceNearOwner(dialog, NearOwnerDx, NearOwnerDy);
            std::string base = CurrentCheckerSettings().DownloadBaseName;
            // In /tmp the proposal is /tmp/mymail; if the current folder cannot be read it is
            // plain mymail.
            if (base.empty()) {
                std::error_code ec;
                base = (std::filesystem::current_path(ec) / "mymail").string();
                ChangeCheckerSettings([&base](CheckerSettings& s) { s.DownloadBaseName = base; });
            }
            win::SetItemText(dialog, BaseNameField, base);
            win::SetFocus(dialog, BaseNameField);
            return 0;
        }
        case win::Msg::Command:
            if (m.p1 == BaseNameCancel) {
                win::PostClose(dialog);
            } else if (m.p1 == BaseNameOk) {
                const std::string base = win::ItemText(dialog, BaseNameField).substr(0, MaxBaseName);
                // Stored before the checks, so a name that is refused is still there when the
                // dialog opens again.
                ChangeCheckerSettings([&base](CheckerSettings& s) { s.DownloadBaseName = base; });
                if (const auto warning = CheckBaseName(base)) {
                    WarningBox(dialog, "Attention", *warning);
                    return 0;
                }
                for (int k = 0; k <= LastAskedFileIndex; ++k) {
                    std::error_code ec;
                    // symlink_status does not follow links, so a link whose target is missing
                    // counts as an existing file too.
                    if (!std::filesystem::exists(
                            std::filesystem::symlink_status(DownloadFileName(base, k), ec)))
                        continue;
                    // Asked for each file that exists: with files 0 and 3 present the user answers
                    // twice. One Cancel returns to the open dialog, where another name can be
                    // typed.
                    if (!ConfirmBox(dialog, "Attention!",
                                    "Base file name already exists! Press OK to continue and replace these "
                                    "file(s) or Cancel to quit operation."))
                        return 0;
                }
                // Sets the result that Download tests; Cancel closes without it.
                win::DismissDialog(dialog, 1);
                win::DestroyWindow(dialog);
            }
            return 0;
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

}  // namespace

void RunPreviewWindow(win::Hwnd owner, std::stop_token stop) {
    if (stop.stop_requested()) return;
    const win::Hwnd frame = OpenFrameDialog(owner, PreviewWindowId, PreviewProc, PreviewTitle,
                                            PreviewFrameFlags, std::make_unique<PreviewParams>());
    if (frame == win::NoWindow) return;
    // Registered after the frame exists. If the stop came in between, the constructor posts the
    // close itself, and ProcessDialog then ends soon after it begins.
    std::stop_callback close(stop, [frame] { win::PostClose(frame); });
    win::ProcessDialog(frame);
}

}  // namespace mailcheck
