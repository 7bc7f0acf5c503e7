// SPDX-License-Identifier: MIT
// What each menu item, accelerator, button and popup-menu item of the main
// window does.

#include "chat/shell/main_commands.h"

#include <map>
#include <optional>

#include "chat/addons/phrase_window.h"
#include "chat/direct_hail/direct_hail_window.h"
#include "chat/hailing_list/hailing_list_dialog.h"
#include "chat/mail_hail/hail_dialogs.h"
#include "chat/mail_hail/monitor_window.h"
#include "chat/resources/resources.h"
#include "chat/session/connection.h"
#include "chat/session/sender.h"
#include "chat/shell/help_window.h"
#include "chat/shell/main_window.h"
#include "chat/shell/settings_dialogs.h"
#include "chat/state/connection_state.h"
#include "chat/state/hail_state.h"
#include "chat/state/settings.h"
#include "chat/state/status_text.h"
#include "chat/transfer/negotiation.h"
#include "chat/transfer/text_fields.h"
#include "shared/message_boxes.h"

namespace chat {
namespace {

// Popup-menu items become main commands.
int TranslatePopupItem(int id) {
    // The table is built on the first call and kept. PopLocalCurrentAddress and the font and
    // colour items are not in it, because MainCommand deals with them before it asks here.
    static const std::map<int, int> table = {
        {PopRemoteWrap, CmdWrapRemote},
        {PopRemoteCopy, CmdCopyRemote},
        {PopRemoteClear, CmdClearRemote},
        {PopRemotePhrases, CmdPhrases},
        {PopLocalSendFile, CmdSendFile},
        {PopLocalAbort, CmdAbortTransfer},
        {PopLocalDisconnect, CmdDisconnect},
        {PopLocalListen, CmdListen},
        {PopLocalManualConnect, CmdManualConnect},
        {PopLocalWakeUp, CmdWakeUp},
        {PopLocalDownloadDir, CmdDownloadDir},
        {PopLocalUploadDir, CmdUploadDir},
        {PopLocalWrap, CmdWrapLocal},
        {PopLocalPaste, CmdPasteLocal},
        {PopLocalClear, CmdClearLocal},
        {PopLocalRemoteInfo, CmdRemoteInfo},
    };
    // 0 means "not a popup item" to MainCommand, so no command in the table may have the id 0.
    const auto it = table.find(id);
    return it == table.end() ? 0 : it->second;
}

// The popup-menu items that choose a field's font or colours.
std::optional<std::pair<int, FieldLook>> FieldLookItem(int id) {
    // Each item maps to the text area it changes and the property to change, so one call of
    // ChooseFieldLook serves all six.
    static const std::map<int, std::pair<int, FieldLook>> table = {
        {PopLocalFont, {LocalEntry, FieldLook::Font}},
        {PopLocalBackColor, {LocalEntry, FieldLook::Background}},
        {PopLocalForeColor, {LocalEntry, FieldLook::Foreground}},
        {PopRemoteFont, {RemoteArea, FieldLook::Font}},
        {PopRemoteBackColor, {RemoteArea, FieldLook::Background}},
        {PopRemoteForeColor, {RemoteArea, FieldLook::Foreground}},
    };
    // An id that is not listed yields an empty optional, and MainCommand goes on to its next test.
    const auto it = table.find(id);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// The button's text is the state: ListenOffText starts listening, and other texts end in
// Disconnect. A new button text would therefore act as "stop" unless it gets a branch of its own.
void ListenButtonCommand(win::Hwnd dialog) {
    const std::string text = ListenButtonText();
    bool wasConnected = false;
    if (text == ConnectedText) {
        const int answer = win::MessageBox(dialog, "Are you sure you want to disconnect?",
                                           "Press OK to disconnect or Cancel to abort the operation.",
                                           win::BoxOkCancel | win::BoxIconWarning);
        // Cancel leaves before anything has changed, so the session goes on.
        if (answer == win::BoxResultCancel) return;
        // Disconnect is told whether a session was up; stopping mere listening passes false and
        // asks no question.
        wasConnected = true;
    }
    if (text == ListenOffText) {
        if ((win::KeyState() & win::ModCtrl) != 0) {
            // Ctrl with the press switches the address source before listening starts: 1 becomes
            // 0, and anything else becomes 1. The choice is saved, so it also holds for later
            // starts.
            Settings.UseMachineIp = Settings.UseMachineIp == 1 ? 0 : 1;
            SaveSettings();
            ShowStatus(StatusKind::Normal);
        }
        StartListening();
        return;
    }
    // Reached from a confirmed disconnect with true, or from "listening" with false.
    Disconnect(wasConnected);
}

// The button's text decides between start and stop. It is switched before the monitor starts, so a
// further press finds MonitorOnText and stops the monitor.
void MonitorButtonCommand(win::Hwnd dialog) {
    if (MonitorButtonText() == MonitorOffText) {
        win::SetItemText(dialog, MonitorButton, MonitorOnText);
        StartMailMonitor();
        return;
    }
    // The monitor gives the button back (enabled, "Monitor OFF") when it has ended.
    StopMailMonitor();
}

// A plain click shows the address box. With Shift, direct hails are turned off; with Ctrl they are
// turned on, or, if already on, their mode is flipped. Shift wins when both keys are held.
void StatusLineCommand(win::Hwnd dialog) {
    const std::uint32_t mods = win::KeyState();
    if ((mods & (win::ModCtrl | win::ModShift)) == 0) {
        CurrentAddressBox(dialog);
        return;
    }
    // The listener is stopped before its settings change and started again afterwards, so it does
    // not run across a change of mode.
    StopDirectHailListener();
    if ((mods & win::ModShift) != 0) {
        Settings.DirectHailEnabled = 0;
    } else {
        if (Settings.DirectHailEnabled != 0) {
            // Example: enabled with MonitorMode 1, a Ctrl click gives MonitorMode 0 and a
            // restarted listener.
            Settings.MonitorMode = Settings.MonitorMode == 1 ? 0 : 1;
        } else {
            // Turning the listener on keeps the mode it had; a second Ctrl click is needed to flip
            // it.
            Settings.DirectHailEnabled = 1;
        }
        StartDirectHailListener();
    }
    SaveSettings();
    ShowStatus(StatusKind::Normal);
}

// Copies the whole remote text by selecting it first; the selection stays afterwards. CopyButton,
// by contrast, copies just what the user has selected.
void CopyRemote(win::Hwnd dialog) {
    // The end is the text length plus one for each line after the first: 3 lines and a length of
    // 20 give 22.
    const int end = win::MleLineCount(dialog, RemoteArea) + win::MleTextLength(dialog, RemoteArea) - 1;
    win::MleSetSelection(dialog, RemoteArea, 0, end);
    win::MleCopy(dialog, RemoteArea);
}

// The control itself holds the wrap state. It is read once, and both the menu's check mark and the
// control get the opposite, so the two can't drift apart here.
void ToggleWrap(win::Hwnd dialog, int control, int menuItem) {
    const bool wraps = win::MleWrap(dialog, control);
    win::CheckMenuItem(win::FrameOf(dialog), menuItem, !wraps);
    win::MleSetWrap(dialog, control, !wraps);
}

// Works on a copy of the setting: "/srv/in/" is opened as "/srv/in" while the setting keeps its
// slash. An empty setting opens nothing.
void OpenSettingFolder(const SharedText& folder) {
    std::string path = folder.Get();
    if (!path.empty() && path.back() == '/') path.pop_back();
    if (path.empty()) return;
    win::OpenFolder(path);
}

}  // namespace

// Both text areas must already exist in the dialog, since each menu is loaded for its control's
// handle.
void LoadPopupMenus(win::Hwnd dialog) {
    RemoteAreaPopup = win::LoadPopupMenu(RemotePopupMenu, win::Control(dialog, RemoteArea));
    LocalEntryPopup = win::LoadPopupMenu(LocalPopupMenu, win::Control(dialog, LocalEntry));
}

// Popup ids are sorted out first: the address box and the look items are handled on the spot, and
// the rest are sent back to the window as main commands. A command id must not also be a key of
// the popup table, or it would be translated again instead of reaching the switch.
void MainCommand(win::Hwnd dialog, int id) {
    if (id == PopLocalCurrentAddress) {
        CurrentAddressBox(dialog);
        return;
    }
    if (const auto look = FieldLookItem(id)) {
        ChooseFieldLook(dialog, look->first, look->second);
        return;
    }
    if (const int translated = TranslatePopupItem(id); translated != 0) {
        win::SendCommand(dialog, translated);
        return;
    }
    switch (id) {
        case CmdListen:
            // The button is a toggle, so it is pressed just when it reads ListenOffText; otherwise
            // "Listen" would stop listening or end a session.
            if (ListenButtonText() == ListenOffText) win::SendCommand(dialog, ListenButton);
            break;
        case CmdCopyRemote:
            CopyRemote(dialog);
            break;
        case CmdPasteLocal:
            win::SendCommand(dialog, PasteButton);
            break;
        case CmdManualConnect:
            ManualConnectDialog(dialog);
            break;
        case CmdWrapLocal:
            ToggleWrap(dialog, LocalEntry, CmdWrapLocal);
            break;
        case CmdDownloadDir:
            OpenSettingFolder(Settings.DownloadDir);
            break;
        case CmdPortSettings:
            // This check covers the moment of opening. SavePorts tests again, because a session
            // can begin while the dialog is up.
            if (Connected != 0) {
                WarningBox(dialog, "Attention!", "Ports can not be changed while connected!");
                break;
            }
            PortSettingsDialog(dialog);
            ShowTitle();
            break;
        case CmdAccountSettings:
            AccountSettingsDialog(dialog);
            // Saving in the dialog rebuilds the title text, and this call shows it once the dialog
            // has returned.
            ShowTitle();
            break;
        case CmdRemoteInfo:
            StartSendControl(ControlCode::InfoRequest);
            break;
        case CmdHailLog:
            HailLogDialog(dialog);
            break;
        case CmdExit:
            win::PostClose(dialog);
            break;
        case CmdDisconnect: {
            // One copy of the text serves both comparisons, so a change between them can't make
            // the test miss. The button's own command then asks for confirmation if a session is
            // up.
            const std::string text = ListenButtonText();
            if (text == ListenOnText || text == ConnectedText) win::SendCommand(dialog, ListenButton);
            break;
        }
        case CmdAbout:
            AboutBox(dialog);
            break;
        case CmdCurrentAddress:
            CurrentAddressBox(dialog);
            break;
        case CmdWrapRemote:
            ToggleWrap(dialog, RemoteArea, CmdWrapRemote);
            break;
        case CmdSendFile:
            // Disabled before the file is chosen, so the item can't be picked a second time
            // meanwhile. InitFileMenu sets it afresh when the File menu next opens.
            win::EnableMenuItem(win::FrameOf(dialog), CmdSendFile, false);
            ChooseFileToSend();
            break;
        case CmdPhrases:
            OpenPhraseWindow();
            break;
        case CmdMiscSettings:
            MiscSettingsDialog(dialog);
            break;
        case CmdWakeUp:
            StartSendControl(ControlCode::WakeUp);
            break;
        case CmdClearLocal:
            win::MleClear(dialog, LocalEntry);
            break;
        case CmdClearRemote:
            win::MleClear(dialog, RemoteArea);
            break;
        case CmdAbortTransfer:
            AbortTransfer();
            break;
        case CmdHailingList:
            HailingListDialog(dialog, HailingListMode::EditMode);
            break;
        case CmdUploadDir:
            OpenSettingFolder(Settings.UploadDir);
            break;
        case CmdHelp:
            ShowHelp();
            break;
        case CmdPgpSettings:
            PgpSettingsDialog(dialog);
            break;
        case ListenButton:
            ListenButtonCommand(dialog);
            break;
        case EchoButton:
            StartSendControl(ControlCode::EchoRequest);
            break;
        case CopyButton:
            win::MleCopy(dialog, RemoteArea);
            break;
        case PasteButton:
            win::MlePaste(dialog, LocalEntry);
            break;
        case MonitorButton:
            MonitorButtonCommand(dialog);
            break;
        case HailButton:
            // The same dialog as for CmdHailingList, opened for sending instead of editing.
            HailingListDialog(dialog, HailingListMode::SendMode);
            break;
        case IncomingFileButton:
            AcceptIncomingOffer();
            break;
        case StatusLine:
            StatusLineCommand(dialog);
            break;
        default:
            break;
    }
}

}  // namespace chat
