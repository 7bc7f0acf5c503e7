// SPDX-License-Identifier: MIT
// The phrase window (264), its popup menu 21151 and the dialogs that add
// (265) and edit (565) a phrase.

#include "chat/addons/phrase_window.h"

#include <memory>
#include <string>

#include "chat/addons/phrase_list.h"
#include "chat/resources/resources.h"
#include "chat/session/sender.h"
#include "chat/state/settings.h"
#include "chat/window/main_window_handles.h"
#include "shared/dialog_frame.h"
#include "shared/message_boxes.h"
#include "shared/mle_transfer.h"
#include "shared/record_dialog.h"

namespace chat {
namespace {

constexpr const char* PhraseWindowTitle = "Double left click to send selection.  Right click for menu.";

// Passes a phrase between the window and its add and edit dialogs.
struct PhraseBuffer {
    std::string text;
    int slot = -1;  // -1 nothing; 1 after the add dialog saved; the record's Slot while editing
};

// The state of one phrase window. OpenPhraseWindow hands it over when it creates the frame, and
// PhraseWindowProc gets it back through DialogParams; the phrase dialogs work on it by reference.
struct PhraseWindowParams : CreateParams {
    PhraseList list;
    PhraseBuffer buffer;
    win::PopupMenu popup = 0;
};

// Rows and record indexes differ as soon as a record is free, so every row carries its record's
// index as its handle. With records 0 and 2 in use the list has two rows, with handles 0 and 2.
void FillPhraseList(win::Hwnd dialog, const PhraseList& list) {
    win::ListDeleteAll(dialog, PhraseListBox);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!PhraseInUse(list[i])) continue;
        const int item = win::ListInsert(dialog, PhraseListBox, ShownPhrase(list[i].Text));
        win::ListSetHandle(dialog, PhraseListBox, item, static_cast<std::intptr_t>(i));
    }
    // The first row is selected so that the menu commands have a phrase to work on; an empty list
    // has no row to select.
    if (win::ListCount(dialog, PhraseListBox) > 0) win::ListSelect(dialog, PhraseListBox, 0, true);
}

// Every record emptied, then the file into the list and the list box.
void ReloadPhrases(win::Hwnd dialog, PhraseWindowParams& state) {
    // Clearing first matters because LoadPhraseList leaves records alone that the file does not
    // reach. Without it, a missing or short file would leave old phrases on show.
    ClearPhraseList(state.list);
    LoadPhraseList(PhraseListFileName, state.list);
    FillPhraseList(dialog, state.list);
}

// The record index of the selected item, or -1.
int SelectedPhrase(win::Hwnd dialog, const PhraseList& list) {
    const int item = win::ListSelection(dialog, PhraseListBox);
    if (item < 0) return -1;
    const std::intptr_t index = win::ListHandle(dialog, PhraseListBox, item);
    // The handle is checked against the list before it is used as an index, and a record that is
    // no longer in use counts as no selection.
    if (index < 0 || index >= static_cast<std::intptr_t>(list.size()) ||
        !PhraseInUse(list[static_cast<std::size_t>(index)]))
        return -1;
    return static_cast<int>(index);
}

std::string FieldPhrase(win::Hwnd dialog) {
    // The phrase is cut here just as the file would cut it, so the list in memory and the stored
    // record hold the same text.
    return FitPhrase(ExportText(dialog, PhraseText, 0, win::MleTextLength(dialog, PhraseText)));
}

// ---------------------------------------------------------------- the phrase dialogs (265, 565)

// The add dialog (265) leaves the phrase in the buffer with slot 1; the edit
// dialog (565) writes it straight into the record being edited, saves the
// file, refreshes the window and empties the buffer when it goes.
void RunPhraseDialog(win::Hwnd listDialog, PhraseWindowParams& state, bool editing) {
    // The three callbacks hold state by reference, and AddPhraseCommand reads the buffer straight
    // after this function. Both depend on RunRecordDialog returning only once the dialog has
    // ended.
    RecordDialog dialog;
    dialog.saveId = PhraseSave;
    dialog.cancelId = PhraseCancel;
    dialog.focusId = PhraseText;
    dialog.fill = [&state, editing](win::Hwnd d) {
        win::MleSetTextLimit(d, PhraseText, PhraseTextLimit);
        if (editing) {
            ImportText(d, PhraseText, 0, state.buffer.text);
        } else {
            state.buffer = {};
        }
    };
    dialog.save = [&state, editing, listDialog](win::Hwnd d) {
        // An empty phrase is turned down before the buffer or the list is touched.
        if (win::MleTextLength(d, PhraseText) == 0) return false;
        if (!editing) {
            // The 1 is a mark that something was saved, not a record index; AddPhraseCommand picks
            // the record afterwards.
            state.buffer = {FieldPhrase(d), 1};
            return true;
        }
        const int slot = state.buffer.slot;
        // Only a record taken from the list is written; nothing outside it.
        if (slot >= 0 && slot < static_cast<int>(state.list.size())) {
            // Only the text changes; the Slot stays, so the record remains in use at the same
            // index.
            state.list[static_cast<std::size_t>(slot)].Text = FieldPhrase(d);
            SavePhraseList(PhraseListFileName, state.list);
            // This rereads the file, so it has to follow the save; the other way round, the edited
            // text would be replaced by the stored one.
            ReloadPhrases(listDialog, state);
        }
        return true;
    };
    // Only editing empties the buffer on closing. After adding, AddPhraseCommand still needs its
    // contents and clears it itself.
    if (editing) dialog.closed = [&state] { state.buffer = {}; };
    RunRecordDialog(listDialog, editing ? EditPhraseDialogId : AddPhraseDialogId, std::move(dialog));
}

// ---------------------------------------------------------------- the window (264)

void AddPhraseCommand(win::Hwnd dialog, PhraseWindowParams& state) {
    // Room is checked before the dialog opens, so that nobody types a phrase the list cannot take.
    if (!ChooseFreePhrase(state.list)) {
        WarningBox(dialog, PhraseListFullTitle, PhraseListFullText);
        return;
    }
    state.buffer = {};
    RunPhraseDialog(dialog, state, false);
    // A cancelled dialog leaves the slot at -1, and nothing is added.
    if (state.buffer.slot != 1) return;
    const std::optional<std::size_t> index = AddPhrase(state.list, state.buffer.text);
    state.buffer = {};
    if (!index) return;
    // The new row is inserted alone instead of reloading everything, because a reload would move
    // the selection to the first row rather than the new phrase.
    const int item = win::ListInsert(dialog, PhraseListBox, ShownPhrase(state.list[*index].Text));
    win::ListSetHandle(dialog, PhraseListBox, item, static_cast<std::intptr_t>(*index));
    win::ListSelect(dialog, PhraseListBox, item, true);
    SavePhraseList(PhraseListFileName, state.list);
}

void EditPhraseCommand(win::Hwnd dialog, PhraseWindowParams& state) {
    state.buffer = {};
    const int index = SelectedPhrase(dialog, state.list);
    if (index < 0) return;
    // The buffer gets the record's index in the list, not its stored Slot. If a file holds Slot 7
    // in record 3, the edit still goes to record 3.
    state.buffer = {state.list[static_cast<std::size_t>(index)].Text, index};
    RunPhraseDialog(dialog, state, true);
}

void DeletePhraseCommand(win::Hwnd dialog, PhraseWindowParams& state) {
    const int index = SelectedPhrase(dialog, state.list);
    if (index < 0) return;
    // Clearing the Slot is enough to delete: the text stays in the record, and in the file, until
    // AddPhrase reuses the record. The save must come before the reload, which would otherwise
    // bring the phrase back.
    state.list[static_cast<std::size_t>(index)].Slot = EmptyPhraseSlot;
    SavePhraseList(PhraseListFileName, state.list);
    ReloadPhrases(dialog, state);
}

// The phrase goes into the typing area, after what is typed there, and the
// whole text is sent.
void SendPhrase(win::Hwnd dialog, const PhraseWindowParams& state) {
    const int index = SelectedPhrase(dialog, state.list);
    const win::Hwnd main = MainDialog;
    if (index < 0 || main == win::NoWindow) return;
    // The text comes from the record, not from the list row, which shows just its first 80
    // characters.
    ImportText(main, LocalEntry, -1, state.list[static_cast<std::size_t>(index)].Text);
    win::SetFocus(main, LocalEntry);
    SendTypedText();
}

void StorePlace(win::Hwnd frame) {
    // A minimized frame does not have the place and size to return to, so the values stored
    // earlier are kept.
    if (win::IsMinimized(frame)) return;
    const win::Rect r = win::WindowPos(frame);
    Settings.PhraseWindowX = r.x;
    Settings.PhraseWindowY = r.y;
    Settings.PhraseWindowWidth = r.cx;
    Settings.PhraseWindowHeight = r.cy;
    SaveSettings();
}

std::intptr_t PhraseWindowProc(win::Hwnd dialog, const win::Message& m) {
    const win::Hwnd frame = win::FrameOf(dialog);
    auto* state = DialogParams<PhraseWindowParams>(dialog);
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(frame, dialog, m);
            // The pointer fetched at the top can still be null for this message, so it is fetched
            // again after DialogFrameHelper has run. The other cases test it for null before using
            // it.
            if ((state = DialogParams<PhraseWindowParams>(dialog)) == nullptr) return 0;
            state->popup = win::LoadPopupMenu(PhrasePopup, win::Control(dialog, PhraseListBox));
            win::SubclassControl(dialog, PhraseListBox);
            ReloadPhrases(dialog, *state);
            return 0;
        case win::Msg::Control:
            if (state != nullptr && m.p1 == PhraseListBox &&
                m.p2 == static_cast<std::intptr_t>(win::Notify::Enter))
                SendPhrase(dialog, *state);
            return 0;
        case win::Msg::Command:
            if (state == nullptr) return 0;
            if (m.p1 == PopAddPhrase) AddPhraseCommand(dialog, *state);
            if (m.p1 == PopEditPhrase) EditPhraseCommand(dialog, *state);
            if (m.p1 == PopDeletePhrase) DeletePhraseCommand(dialog, *state);
            return 0;
        case win::Msg::ContextMenu:
            if (m.p1 == PhraseListBox) {
                if (state != nullptr) win::ShowPopupMenu(state->popup);
                return 0;
            }
            return 1;
        case win::Msg::Close:
            // The place is read before DialogFrameHelper handles the closing, while the frame can
            // still be asked for it.
            StorePlace(frame);
            return DialogFrameHelper(frame, dialog, m);
        case win::Msg::Destroy:
            // The global handle is cleared only when it still names this frame, so a window opened
            // since keeps its entry.
            if (PhraseWindow == frame) PhraseWindow = win::NoWindow;
            return DialogFrameHelper(frame, dialog, m);
        default:
            return DialogFrameHelper(frame, dialog, m);
    }
}

}  // namespace

void OpenPhraseWindow(bool minimized) {
    // The handle alone is not enough: one whose window is gone fails IsWindow, and a new window is
    // created.
    if (const win::Hwnd existing = PhraseWindow; existing != win::NoWindow && win::IsWindow(existing)) {
        win::RestoreWindow(existing);
        win::ActivateWindow(existing);
        win::ShowWindow(existing, true);
        return;
    }
    constexpr std::uint32_t flags = win::FrameTitleBar | win::FrameSysMenu | win::FrameSizeBorder |
                                    win::FrameMinButton | win::FrameTaskList;
    const win::Hwnd frame = OpenFrameDialog(win::Desktop, PhraseWindowId, PhraseWindowProc, PhraseWindowTitle,
                                            flags, std::make_unique<PhraseWindowParams>());
    if (frame == win::NoWindow) return;
    PhraseWindow = frame;
    win::SetWindowPos(frame, win::FitOnScreen({Settings.PhraseWindowX, Settings.PhraseWindowY,
                                               Settings.PhraseWindowWidth, Settings.PhraseWindowHeight}));
    // Minimizing comes last, so the stored place and size have already been applied and are what
    // the window returns to.
    if (minimized) win::MinimizeWindow(frame);
}

}  // namespace chat
