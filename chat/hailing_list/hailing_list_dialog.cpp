// SPDX-License-Identifier: MIT
// The hailing address list and its record dialogs. Everything here runs on
// the GUI thread; a hail gets copies of the record's texts.

#include "chat/hailing_list/hailing_list_dialog.h"

#include <memory>
#include <string>

#include "chat/direct_hail/direct_hail_window.h"
#include "chat/hail/address_list.h"
#include "chat/hail/hail_request.h"
#include "chat/mail_hail/mail_hail_window.h"
#include "chat/resources/address_record_ids.h"
#include "chat/resources/hailing_list_ids.h"
#include "chat/resources/resources.h"
#include "chat/state/connection_state.h"
#include "chat/state/program_copies.h"
#include "chat/state/settings.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/status_window.h"
#include "shared/dialog_frame.h"
#include "shared/message_boxes.h"
#include "shared/record_dialog.h"

namespace chat {
namespace {

// Passes a record between the list and its add and edit dialogs.
struct RecordBuffer {
    std::string name;
    std::string address;
    std::string remark;
    // -1 nothing; 1 after the add dialog saved; for editing the chosen
    // record's index (never its stored Slot, which a damaged file may set
    // to another record's index)
    int slot = EmptySlot;
};

// The state of one open list dialog. HailingListProc fetches it from the window for each message
// and hands it to the commands, which share the loaded list and the one record buffer.
struct HailingListParams : CreateParams {
    HailingListMode mode = HailingListMode::EditMode;
    win::Hwnd caller = win::NoWindow;
    AddressList list;
    RecordBuffer buffer;
    win::PopupMenu popup = 0;
};

// Fills the list box from the records in use, each item's handle its index,
// and selects the first item.
void FillNameList(win::Hwnd dialog, const AddressList& list) {
    // Emptied first, because a reload would otherwise add the names a second time.
    win::ListDeleteAll(dialog, HailingNames);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Unused records are skipped, so an item's position is not its record index. With records
        // 0 and 2 in use the items are 0 and 1, and only their handles say 0 and 2.
        if (!InUse(list[i])) continue;
        const int item = win::ListInsert(dialog, HailingNames, list[i].Name);
        win::ListSetHandle(dialog, HailingNames, item, static_cast<std::intptr_t>(i));
    }
    if (win::ListCount(dialog, HailingNames) > 0) win::ListSelect(dialog, HailingNames, 0, true);
}

// ClearAddressList, then the file into the list and the list box.
void ReloadList(win::Hwnd dialog, HailingListParams& state) {
    // Cleared before loading, so that records from the previous list cannot linger if the file
    // supplies none.
    ClearAddressList(state.list);
    LoadAddressList(AddressListFileName, state.list);
    FillNameList(dialog, state.list);
}

// The record index of the selected item, or -1.
int SelectedRecord(win::Hwnd dialog, const AddressList& list) {
    const int item = win::ListSelection(dialog, HailingNames);
    if (item < 0) return -1;
    const std::intptr_t index = win::ListHandle(dialog, HailingNames, item);
    // The handle is checked against the list before it is used as an index, and a record no longer
    // in use counts as no selection. Callers may index the list with any result that is not
    // negative.
    if (index < 0 || index >= static_cast<std::intptr_t>(list.size()) ||
        !InUse(list[static_cast<std::size_t>(index)]))
        return -1;
    return static_cast<int>(index);
}

bool FetchSelectedRecord(win::Hwnd dialog, HailingListParams& state) {
    // Emptied before the selection is looked up, so a failed fetch leaves slot at -1 and no texts
    // of an earlier record.
    state.buffer = {};
    const int index = SelectedRecord(dialog, state.list);
    if (index < 0) return false;
    const AddressRecord& record = state.list[static_cast<std::size_t>(index)];
    state.buffer = {record.Name, record.Address, record.Remark, index};
    return true;
}

// The note field keeps its line breaks as LF; the note takes them as CR LF,
// so a pasted note that had several lines keeps a separator (its CR) between
// them once the LFs are removed.
std::string NoteWithLineEnds(const std::string& text) {
    std::string note;
    note.reserve(text.size() + 16);
    for (const char c : text) {
        // "a\nb" becomes "a\r\nb". HailNoteLine later drops the LF and by default turns the CR
        // into a blank, so the words do not run together.
        if (c == '\n') note += '\r';
        note += c;
    }
    return note;
}

// ---------------------------------------------------------------- the record dialogs (259, 759)

std::string FieldText(win::Hwnd dialog, int id, AddressRecordField field) {
    // The text is cut to its field before the save handler tests it, so the test for an empty name
    // or address applies to what would be stored.
    return FitAddressField(win::ItemText(dialog, id), field);
}

// The add dialog (259) leaves the record in the buffer with slot 1; the edit
// dialog (759) writes it straight into the record being edited, saves the
// file, refreshes the list and empties the buffer when it goes. Both keep
// a record without name or address out.
void RunAddressDialog(win::Hwnd listDialog, HailingListParams& state, bool editing) {
    RecordDialog dialog;
    dialog.saveId = RecordSave;
    dialog.cancelId = RecordCancel;
    dialog.focusId = RecordName;
    dialog.fill = [&state, editing](win::Hwnd d) {
        // Adding starts with empty fields. For editing the buffer must stay as it is, since
        // FetchSelectedRecord has just put the record and its index there.
        if (!editing) state.buffer = {};
        win::SetItemText(d, RecordName, state.buffer.name);
        win::SetItemText(d, RecordAddress, state.buffer.address);
        win::SetItemText(d, RecordRemark, state.buffer.remark);
    };
    dialog.save = [&state, editing, listDialog](win::Hwnd d) {
        const std::string name = FieldText(d, RecordName, AddressNameField);
        const std::string address = FieldText(d, RecordAddress, AddressAddressField);
        // Refused before the buffer or the list is touched, so a refusal leaves both as they were.
        if (name.empty() || address.empty()) return false;
        const std::string remark = FieldText(d, RecordRemark, AddressRemarkField);
        if (!editing) {
            // Here 1 is only the mark that the user saved. AddAddressRecord picks the real index
            // afterwards.
            state.buffer = {name, address, remark, 1};
            return true;
        }
        const int index = state.buffer.slot;
        // Only the record fetched from the list is written.
        if (index >= 0 &&
            EditAddressRecord(state.list, static_cast<std::size_t>(index), name, address, remark)) {
            // Saving has to come before ReloadList, which clears the list in memory and reads the
            // file back. The other way round the edit would be lost.
            SaveAddressList(AddressListFileName, state.list);
            ReloadList(listDialog, state);
        }
        return true;
    };
    // Runs for editing only. After adding, AddRecordCommand still needs the buffer to learn
    // whether the dialog saved and what was typed.
    if (editing) dialog.closed = [&state] { state.buffer = {}; };
    RunRecordDialog(listDialog, editing ? EditRecordDialogId : AddRecordDialogId, std::move(dialog));
}

// ---------------------------------------------------------------- the list (258)

void AddRecordCommand(win::Hwnd dialog, HailingListParams& state) {
    // Asked before the dialog opens, so that nobody fills in a record there is no room for.
    if (!ChooseFreeRecord(state.list)) {
        WarningBox(dialog, std::string(ListFullTitle), std::string(ListFullText));
        return;
    }
    state.buffer = {};
    RunAddressDialog(dialog, state, false);
    // The buffer was emptied before the dialog, so a cancelled one leaves slot at -1 and nothing
    // is added.
    if (state.buffer.slot != 1) return;
    const AddOutcome added =
        AddAddressRecord(state.list, state.buffer.name, state.buffer.address, state.buffer.remark);
    state.buffer = {};
    if (added.status == AddStatus::ListFull) {
        WarningBox(dialog, std::string(ListFullTitle), std::string(ListFullText));
        return;
    }
    // Only the new item is inserted. ReloadList would move the selection to the first item, while
    // here it goes to the record just added.
    const int item = win::ListInsert(dialog, HailingNames, state.list[added.index].Name);
    win::ListSetHandle(dialog, HailingNames, item, static_cast<std::intptr_t>(added.index));
    win::ListSelect(dialog, HailingNames, item, true);
    SaveAddressList(AddressListFileName, state.list);
}

void EditRecordCommand(win::Hwnd dialog, HailingListParams& state) {
    // Must come before the dialog, whose fields are filled from the buffer. With nothing selected
    // no dialog opens.
    if (!FetchSelectedRecord(dialog, state)) return;
    RunAddressDialog(dialog, state, true);
}

void DeleteRecordCommand(win::Hwnd dialog, HailingListParams& state) {
    const int index = SelectedRecord(dialog, state.list);
    if (index < 0) return;
    // Only the Slot mark changes. No record is moved, so the others keep their indexes. The save
    // below must precede the reload, which would bring the record back from the file.
    state.list[static_cast<std::size_t>(index)].Slot = EmptySlot;
    SaveAddressList(AddressListFileName, state.list);
    ReloadList(dialog, state);
}

// Sends a hail to the selected record and closes the dialog. The note is handed over through
// HailNote, the address by copy. What happens to listening depends on Connected: without a
// connection this program listens itself, with one a second copy is started for it.
void SendHail(win::Hwnd dialog, HailingListParams& state) {
    const std::string listenText = ListenButtonText();
    // Stored before either sender starts, because the mail sender takes the note from HailNote and
    // not from the request. It is also stored when no record is selected and the function returns
    // below.
    HailNote.Set(NoteWithLineEnds(win::ItemText(dialog, HailingNote)));
    const int index = SelectedRecord(dialog, state.list);
    if (index < 0) return;
    const AddressRecord& record = state.list[static_cast<std::size_t>(index)];
    // The way follows from the record's name alone. Mail goes to the mail sender, and any other
    // way goes to the direct one.
    const HailWay way = HailWayOf(record.Name);

    // UseMachineIp is changed and saved only while there is no connection. During one the settings
    // stay alone, and the choice goes to the listening copy as an argument instead.
    if (Connected == 0) {
        Settings.UseMachineIp = way == HailWay::DirectNetwork ? 1 : 0;
        SaveSettings();
        ShowStatus(StatusKind::Normal);
    }
    // InitHailingList sends this same command to a program that is listening. Here it is posted
    // only if the button read as off when SendHail began, so that listening already under way is
    // not switched.
    const win::Hwnd mainFrame = MainFrame;
    if (listenText == ListenOffText && Settings.HailListenLevel > 1 && mainFrame != win::NoWindow)
        win::PostCommand(mainFrame, ListenButton);

    if (way == HailWay::Mail) {
        // The name and address are copied into the request. The record belongs to the dialog's
        // list, which goes away with the dialog while the hail may still be running.
        StartSendMailHail(HailRequest{mainFrame, index, record.Name, record.Address});
    } else {
        StartSendDirectHail(record.Name, record.Address);
    }
    // A connected program is taken up by its conversation, so another copy does the listening for
    // the answer. It gets 1 for a direct network hail and 0 otherwise, the same choice
    // UseMachineIp records above.
    if (Connected != 0) StartListeningCopy(way == HailWay::DirectNetwork ? 1 : 0);
    // Posted, so the dialog closes after this handler has returned and state stays valid until
    // then.
    win::PostClose(dialog);
}

void PutNote(win::Hwnd dialog, std::string_view note) {
    // Replaces whatever was typed. The text goes into HailNote only when SendHail runs, so it can
    // still be edited.
    win::SetItemText(dialog, HailingNote, std::string(note));
}

void InitHailingList(win::Hwnd dialog, HailingListParams& state) {
    // The dialog takes no input until its list is loaded. Enabling it again below must be reached
    // on every path, so a return added in between would leave it disabled.
    win::EnableWindow(dialog, false);
    const win::Hwnd mainFrame = MainFrame;
    // Sent rather than posted: the main window has dealt with the command before the list is
    // loaded.
    if (Listening != 0 && mainFrame != win::NoWindow) win::SendCommand(mainFrame, ListenButton);
    ReloadList(dialog, state);
    win::EnableWindow(dialog, true);

    win::MleSetTextLimit(dialog, HailingNote, HailingNoteLimit);
    win::SetWindowText(win::FrameOf(dialog),
                       std::string(state.mode == HailingListMode::SendMode ? SendModeTitle : EditModeTitle));
    // Kept in state because the menu is loaded once here and shown later by the ContextMenu case.
    state.popup = win::LoadPopupMenu(HailingListPopup, win::Control(dialog, HailingNames));
    // These are the two controls whose ids the Char and ContextMenu cases of HailingListProc
    // compare with p1.
    win::SubclassControl(dialog, HailingNames);
    win::SubclassControl(dialog, HailingNote);
}

// For Char and ContextMenu the result matters: 0 means the message is used up here, 1 leaves it to
// the control. Messages without a case of their own go to DialogFrameHelper.
std::intptr_t HailingListProc(win::Hwnd dialog, const win::Message& m) {
    const win::Hwnd frame = win::FrameOf(dialog);
    // Can be null for messages that arrive before the parameters are attached, so each case tests
    // it before use.
    auto* state = DialogParams<HailingListParams>(dialog);
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(frame, dialog, m);
            // Looked up again, because the value fetched on entry may date from before
            // DialogFrameHelper handled the message.
            if ((state = DialogParams<HailingListParams>(dialog)) != nullptr) InitHailingList(dialog, *state);
            return 0;
        case win::Msg::Control:
            if (state != nullptr && m.p1 == HailingNames &&
                m.p2 == static_cast<std::intptr_t>(win::Notify::Enter)) {
                // The same action on a name means two things: in SendMode it hails the record,
                // otherwise it opens the record for editing.
                if (state->mode == HailingListMode::SendMode) {
                    SendHail(dialog, *state);
                } else {
                    EditRecordCommand(dialog, *state);
                }
            }
            return 0;
        case win::Msg::Command:
            if (state == nullptr) return 0;
            switch (m.p1) {
                case PopAddRecord:
                    AddRecordCommand(dialog, *state);
                    break;
                case PopEditRecord:
                    EditRecordCommand(dialog, *state);
                    break;
                case PopDeleteRecord:
                    DeleteRecordCommand(dialog, *state);
                    break;
                case BusyNowButton:
                    PutNote(dialog, BusyNowNote);
                    break;
                case BusyNow2Button:
                    PutNote(dialog, BusyNow2Note);
                    break;
                case ListenForButton:
                    PutNote(dialog, ListenForNote);
                    break;
                default:
                    break;
            }
            return 0;
        case win::Msg::Char:
            // The note takes no line breaks.
            if (m.p1 == HailingNote && (m.p2 == win::KeyReturn || m.p2 == win::KeyEnter)) return 0;
            return 1;
        case win::Msg::ContextMenu:
            if (m.p1 == HailingNames) {
                if (state != nullptr) win::ShowPopupMenu(state->popup);
                return 0;
            }
            return 1;
        default:
            return DialogFrameHelper(frame, dialog, m);
    }
}

}  // namespace

void HailingListDialog(win::Hwnd owner, HailingListMode mode) {
    auto params = std::make_unique<HailingListParams>();
    params->mode = mode;
    params->caller = mode == HailingListMode::SendMode ? owner : win::NoWindow;
    constexpr std::uint32_t flags =
        win::FrameTitleBar | win::FrameSysMenu | win::FrameTaskList | win::FrameSizeBorder;
    // Ownership of params moves into the call, so mode and caller have to be set before it and
    // params must not be used after it.
    const win::Hwnd frame = OpenFrameDialog(owner, HailingListDialogId, HailingListProc,
                                            "Vantrel hailing address list", flags, std::move(params));
    if (frame != win::NoWindow) win::ProcessDialog(frame);
}

}  // namespace chat
