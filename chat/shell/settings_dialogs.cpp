// SPDX-License-Identifier: MIT
// "Manual connect", the port settings, "Misc. Settings", "PGP support
// settings" and "Internet account settings for Vantrel". Each runs modally,
// keeps the user's input when a value is refused, and saves through
// SaveSettings.

#include "chat/shell/settings_dialogs.h"

#include <array>
#include <string>

#include "chat/direct_hail/direct_hail_window.h"
#include "chat/resources/account_settings_ids.h"
#include "chat/resources/manual_connect_ids.h"
#include "chat/resources/misc_settings_ids.h"
#include "chat/resources/pgp_settings_ids.h"
#include "chat/resources/port_settings_ids.h"
#include "chat/resources/resources.h"
#include "chat/session/connection.h"
#include "chat/shell/main_window.h"
#include "chat/state/connection_state.h"
#include "chat/state/hail_state.h"
#include "chat/state/settings.h"
#include "chat/state/status_text.h"
#include "chat/state/transfer_state.h"
#include "shared/dialog_frame.h"
#include "shared/message_boxes.h"
#include "shared/placement.h"

namespace chat {
namespace {

void Refuse(win::Hwnd dialog, const char* text) { WarningBox(dialog, "Attention!", text); }

// The comparison is with the exact text on the button, so the literals used in this file must
// change together with the constants that set it.
bool ListenButtonReads(const char* text) { return ListenButtonText() == text; }

// Saving settings must not make the status line claim the idle state while the program listens,
// hence the choice by Listening.
void RefreshStatusLine() { ShowStatus(Listening != 0 ? StatusKind::WhileListening : StatusKind::Normal); }

// A number entry: the dialog layer's conversion; an entry that holds no number
// keeps the setting's old value.
void StoreNumber(win::Hwnd dialog, int id, SettingWord& field, bool isSigned) {
    const auto value = win::ItemInt(dialog, id, isSigned);
    // An entry without a number returns here and leaves the field alone. Callers that want to
    // refuse an empty entry must check its length first, as SavePorts does.
    if (!value) return;
    // Ports are read as 16-bit numbers, as the entries hold at most four digits.
    field = isSigned ? static_cast<std::int16_t>(*value) : static_cast<std::uint16_t>(*value);
}

// ---------------------------------------------------------------- Manual connect (261)

void StopListeningIfOn() {
    // Presses the main window's button instead of stopping directly, so its text and the listening
    // state change together. The test is essential: the button toggles, and a press while it is
    // off would start listening. As the text is not "Connected!", no question is asked.
    if (ListenButtonReads("Listen ON")) {
        if (const win::Hwnd frame = MainFrame; frame != win::NoWindow) win::SendCommand(frame, ListenButton);
    }
}

// The address is checked first, then stored as PartnerAddress, and listening is stopped before the
// connection starts. A refused entry leaves the dialog open and the previous partner address
// unchanged.
void ManualConnectNow(win::Hwnd dialog) {
    // The button is disabled just once, when the dialog opens, so a session that began since then
    // has to be caught here.
    if (Connected != 0 || Connecting != 0) return;
    const std::string address = win::ItemText(dialog, ManualConnectAddress);
    if (address.empty()) {
        Refuse(dialog, "You must enter a valid IP address for Vantrel to work properly.");
        return;
    }
    PartnerAddress.Set(address);
    StopListeningIfOn();
    // The first character decides: an entry beginning with a digit is treated as a numeric
    // address, one beginning with a letter as a name. The entry is known not to be empty at this
    // point, so reading its first character is valid.
    if (address[0] >= '0' && address[0] <= '9') {
        StartConnectByAddress();
    } else {
        StartConnectByName();
    }
    win::PostClose(dialog);
}

// Opening the dialog already stops listening, and ManualConnectNow repeats the step in case
// listening was switched on in the meantime.
std::intptr_t ManualConnectProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(dialog, dialog, m);
            StopListeningIfOn();
            PlaceNearOwner(dialog, 50, 70);
            // The entry starts with the last partner address, so connecting again to the same
            // partner needs no typing.
            win::SetItemText(dialog, ManualConnectAddress, PartnerAddress.Get());
            // The dialog still opens during a session, but it can then only be looked at and
            // closed.
            if (Connected != 0 || Connecting != 0) win::EnableItem(dialog, ManualConnectButton, false);
            return 0;
        case win::Msg::Command:
            if (m.p1 == ManualConnectButton) ManualConnectNow(dialog);
            if (m.p1 == ManualConnectCancel) win::PostClose(dialog);
            return 0;
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

// ---------------------------------------------------------------- Port settings (262)

struct PortDialogState {
    // Set when the dialog opens and read when it is destroyed: true if listening was on and has to
    // be resumed.
    bool restartListening = false;
};

// Shows the reset values on the button itself; with 6667, 6667 and 21 it reads "Reset ports to
// R:6667 T:6667 F:21".
std::string ResetButtonText() {
    return "Reset ports to R:" + std::to_string(Settings.ResetReceivePort.load()) +
           " T:" + std::to_string(Settings.ResetTransmitPort.load()) +
           " F:" + std::to_string(Settings.ResetFilePort.load());
}

// Has two paths. During a session just the file port is saved, and not while a transfer runs;
// otherwise all three ports are saved. A refusal returns with the dialog open and the entries as
// typed.
void SavePorts(win::Hwnd dialog) {
    if (ListenButtonReads("Connected!")) {
        // A session began while the dialog was open: only the file port may change.
        if (TransferBusy != 0) {
            Refuse(dialog, "No Current ports will be changed while connected and transferring files.");
            return;
        }
        // Tested here because StoreNumber would silently keep the old port for an empty entry, and
        // the user would believe it had been changed.
        if (win::ItemTextLength(dialog, PortFile) == 0) {
            Refuse(dialog, "You must enter a port number between 0-9999.");
            return;
        }
        StoreNumber(dialog, PortFile, Settings.FilePort, true);
        SaveSettings();
        RefreshStatusLine();
        WarningBox(dialog,
                   "Notice :", "ONLY the current file transfer port will be changed while connected.");
        win::PostClose(dialog);
        return;
    }
    // All three entries are checked before the first is stored, so a refusal can't leave the ports
    // half changed.
    for (const int id : {PortReceive, PortTransmit, PortFile}) {
        if (win::ItemTextLength(dialog, id) == 0) {
            Refuse(dialog, "You must enter a port number between 0-9999 for every entry.");
            return;
        }
    }
    StoreNumber(dialog, PortReceive, Settings.ReceivePort, true);
    StoreNumber(dialog, PortTransmit, Settings.TransmitPort, true);
    StoreNumber(dialog, PortFile, Settings.FilePort, true);
    SaveSettings();
    RefreshStatusLine();
    win::PostClose(dialog);
}

// Takes effect at once, without the Save button: the reset values go into the current ports, then
// into the entries, and are saved before the dialog closes. During a session it does nothing.
void ResetPorts(win::Hwnd dialog) {
    if (Connected != 0) return;
    // load() takes the plain number out of one setting so that it can be assigned to the other.
    Settings.ReceivePort = Settings.ResetReceivePort.load();
    Settings.TransmitPort = Settings.ResetTransmitPort.load();
    Settings.FilePort = Settings.ResetFilePort.load();
    win::SetItemInt(dialog, PortReceive, Settings.ReceivePort, true);
    win::SetItemInt(dialog, PortTransmit, Settings.TransmitPort, true);
    win::SetItemInt(dialog, PortFile, Settings.FilePort, true);
    SaveSettings();
    ShowTitle();
    ShowStatus(StatusKind::Normal);
    win::PostClose(dialog);
}

// Listening is paused while the ports are edited. The button is pressed once at opening and once
// at destruction, so "Listen ON" goes to off and back to on, and the resumed listening uses the
// ports as they are by then.
std::intptr_t PortSettingsProc(const std::shared_ptr<PortDialogState>& state, win::Hwnd dialog,
                               const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(dialog, dialog, m);
            PlaceNearOwner(dialog, 50, 70);
            win::SetItemText(dialog, PortReset, ResetButtonText());
            win::SetItemInt(dialog, PortReceive, Settings.ReceivePort, true);
            win::SetItemInt(dialog, PortTransmit, Settings.TransmitPort, true);
            win::SetItemInt(dialog, PortFile, Settings.FilePort, true);
            // Remembered before the press below, which changes the text being tested.
            state->restartListening = ListenButtonReads("Listen ON");
            if (state->restartListening) {
                // Posted rather than sent, so the dialog finishes its initialisation before the
                // main window handles the press.
                if (const win::Hwnd frame = MainFrame; frame != win::NoWindow)
                    win::PostCommand(frame, ListenButton);
            }
            return 0;
        case win::Msg::Command:
            if (m.p1 == PortSave) SavePorts(dialog);
            if (m.p1 == PortReset) ResetPorts(dialog);
            if (m.p1 == PortCancel) win::PostClose(dialog);
            return 0;
        case win::Msg::Destroy:
            // Destruction is common to Save, Reset and Cancel, so listening resumes whichever way
            // the dialog was closed.
            if (state->restartListening) {
                if (const win::Hwnd frame = MainFrame; frame != win::NoWindow)
                    win::SendCommand(frame, ListenButton);
            }
            return DialogFrameHelper(dialog, dialog, m);
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

// ---------------------------------------------------------------- Misc. Settings (263)

// Check boxes that show a setting that is exactly 1.
struct CheckSetting {
    int id;
    // A pointer to the member lets InitMisc and SaveMisc walk the same table, one reading and one
    // writing, so a box can't be shown from one setting and saved to another.
    SettingWord SettingsRecord::*field;
};
// The size must equal the number of rows. A size too large would compile, but leave rows with a
// null member pointer, which the loops would then use. A plain on/off box needs just a row here;
// boxes with inverted meaning or side effects are handled separately.
constexpr std::array<CheckSetting, 18> MiscChecks = {{
    {MiscAutoSyncPorts, &SettingsRecord::AutoSyncPortsFromHail},
    {MiscUseMachineIp, &SettingsRecord::UseMachineIp},
    {MiscStartMinimized, &SettingsRecord::StartMinimized},
    {MiscUnhideWhenHailed, &SettingsRecord::UnhideWhenHailed},
    {MiscPromptOnDrop, &SettingsRecord::PromptOnDrop},
    {MiscPromptOnClose, &SettingsRecord::PromptOnClose},
    {MiscStartPhrases, &SettingsRecord::StartPhrasesAtStartup},
    {MiscBeepIncomingFile, &SettingsRecord::BeepIncomingFile},
    {MiscBeepConnected, &SettingsRecord::BeepConnected},
    {MiscBeepWakeUp, &SettingsRecord::BeepWakeUp},
    {MiscBeepEcho, &SettingsRecord::BeepEcho},
    {MiscBeepSendFile, &SettingsRecord::BeepSendFile},
    {MiscBeepSendHail, &SettingsRecord::BeepSendHail},
    {MiscBeepHailReceived, &SettingsRecord::BeepHailReceived},
    {MiscBeepFileReceived, &SettingsRecord::BeepFileReceivedOk},
    {MiscBeepFileNotReceived, &SettingsRecord::BeepFileReceivedFailed},
    {MiscBeepTransferRejected, &SettingsRecord::BeepTransferRejected},
    {MiscBeepFileSent, &SettingsRecord::BeepFileSentOk},
}};

// The enabling check box is not in the list, so it stays usable when the other controls are
// greyed.
void EnableDirectHailControls(win::Hwnd dialog, bool enable) {
    for (const int id :
         {MiscDirectHailNetwork, MiscDirectHailInternet, MiscDirectHailPort, MiscDirectHailPortLabel}) {
        win::EnableItem(dialog, id, enable);
    }
}

// Zero and negative values count as "not set": PortOrDefault(0, 21) gives 21, PortOrDefault(2021,
// 21) gives 2021. InitMisc uses it for display, and the setting itself changes when the user
// saves.
int PortOrDefault(int value, int fallback) { return value > 0 ? value : fallback; }

// Fills the dialog from Settings. The plain boxes come from the MiscChecks table; the ones after
// the loop are set singly, because their meaning is inverted or saving them has further effects,
// or because they are not listed in the table.
void InitMisc(win::Hwnd dialog) {
    CenterOnScreen(dialog);
    // The limits, 10 to 3600 seconds, are set before the value so that the value is placed within
    // a known range.
    win::SpinSetLimits(dialog, MiscMonitorInterval, 10, 3600);
    win::SpinSetValue(dialog, MiscMonitorInterval, Settings.MonitorIntervalSeconds);
    SetRunningHailListenLevel(RunningHailListenLevel);
    win::SetItemText(dialog, MiscDownloadDir, Settings.DownloadDir.Get());
    win::SetItemText(dialog, MiscUploadDir, Settings.UploadDir.Get());
    for (const CheckSetting& c : MiscChecks) {
        win::SetCheck(dialog, c.id, (Settings.*c.field).load() == 1 ? 1 : 0);
    }
    win::SetCheck(dialog, MiscBeepFileNotSent, Settings.BeepFileSentFailed == 1 ? 1 : 0);
    // The box asks the opposite of the setting: IgnoreQuilletHails 0 shows as checked. SaveMisc
    // turns it round again, and both places must stay inverted.
    win::SetCheck(dialog, MiscNotifyQuilletHails, Settings.IgnoreQuilletHails == 0 ? 1 : 0);
    win::SetCheck(dialog, MiscShowElapsedTime, Settings.ShowElapsedTime != 0 ? 1 : 0);
    // The box is to show whether the listener really runs, so a setting without an active listener
    // is cleared before it is read below.
    if (DirectHailActive == 0) Settings.DirectHailEnabled = 0;
    // The two mode buttons are alternatives, and just one is checked here: network for a nonzero
    // MonitorMode, internet for 0.
    win::SetCheck(dialog, Settings.MonitorMode != 0 ? MiscDirectHailNetwork : MiscDirectHailInternet, 1);
    const bool directHail = Settings.DirectHailEnabled != 0;
    win::SetCheck(dialog, MiscDirectHailEnabled, directHail ? 1 : 0);
    EnableDirectHailControls(dialog, directHail);
    win::SetItemInt(dialog, MiscResetReceivePort, PortOrDefault(Settings.ResetReceivePort, 6667), true);
    win::SetItemInt(dialog, MiscResetTransmitPort, PortOrDefault(Settings.ResetTransmitPort, 6667), true);
    win::SetItemInt(dialog, MiscResetFilePort, PortOrDefault(Settings.ResetFilePort, 21), true);
    win::SetItemInt(dialog, MiscDirectHailPort, PortOrDefault(Settings.DirectHailPort, 8893), true);
}

// Copies every control into Settings, applies the changes that concern running work, namely the
// elapsed-time timer and the direct hail listener, and then saves. Nothing is refused here: an
// entry without a number keeps its old value.
void SaveMisc(win::Hwnd dialog) {
    // An empty result leaves the interval as it was.
    if (const auto interval = win::SpinValue(dialog, MiscMonitorInterval))
        Settings.MonitorIntervalSeconds = *interval;
    SetRunningHailListenLevel(RunningHailListenLevel);
    Settings.DownloadDir.Set(win::ItemText(dialog, MiscDownloadDir));
    Settings.UploadDir.Set(win::ItemText(dialog, MiscUploadDir));
    StoreNumber(dialog, MiscResetReceivePort, Settings.ResetReceivePort, false);
    StoreNumber(dialog, MiscResetTransmitPort, Settings.ResetTransmitPort, false);
    StoreNumber(dialog, MiscResetFilePort, Settings.ResetFilePort, false);
    // Stored directly, without the 16-bit cast that StoreNumber makes.
    if (const auto port = win::ItemInt(dialog, MiscDirectHailPort, false)) Settings.DirectHailPort = *port;
    // Every nonzero check state is stored as 1, the exact value that InitMisc tests for when it
    // shows the box.
    for (const CheckSetting& c : MiscChecks) (Settings.*c.field) = win::Check(dialog, c.id) != 0 ? 1 : 0;
    Settings.BeepFileSentFailed = win::Check(dialog, MiscBeepFileNotSent) != 0 ? 1 : 0;
    Settings.IgnoreQuilletHails = win::Check(dialog, MiscNotifyQuilletHails) != 0 ? 0 : 1;

    // One copy of the handle serves the tests and the calls below, so it can't become NoWindow
    // between them.
    const win::Hwnd main = MainDialog;
    if (win::Check(dialog, MiscShowElapsedTime) != 0) {
        Settings.ShowElapsedTime = 1;
        // With a session already up, the timer has to be started here and the count set to zero.
        // Without a session just the setting changes.
        if (Connected != 0 && main != win::NoWindow) {
            win::StartTimer(main, ElapsedTimerId, ElapsedTimerMs);
            ElapsedSeconds = 0;
            ShowStatus(StatusKind::Normal);
        }
    } else {
        Settings.ShowElapsedTime = 0;
        // The timer is stopped whether or not a session is up, so no tick overwrites the status
        // line once the option is off.
        if (main != win::NoWindow) win::StopTimer(main, ElapsedTimerId);
        if (Connected != 0) ShowStatus(StatusKind::Normal);
    }

    Settings.MonitorMode = win::Check(dialog, MiscDirectHailNetwork) != 0 ? 1 : 0;
    // The listener is stopped in any case and started again if its box is checked. That is how a
    // new port or mode reaches it, so both are stored before the restart.
    StopDirectHailListener();
    Settings.DirectHailEnabled = win::Check(dialog, MiscDirectHailEnabled) != 0 ? 1 : 0;
    if (Settings.DirectHailEnabled != 0) StartDirectHailListener();

    SaveSettings();
    RefreshStatusLine();
    win::PostClose(dialog);
}

std::intptr_t MiscSettingsProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(dialog, dialog, m);
            InitMisc(dialog);
            return 0;
        case win::Msg::Command:
            if (m.p1 == MiscSave) SaveMisc(dialog);
            if (m.p1 == MiscCancel) win::PostClose(dialog);
            return 0;
        case win::Msg::Control:
            // The program moves this check mark itself: a click on an unchecked box reads 0, so on
            // becomes true, the box is checked and the controls are enabled. With a box that
            // toggles on its own, the two changes would cancel out.
            if (m.p1 == MiscDirectHailEnabled && m.p2 == static_cast<std::intptr_t>(win::Notify::Clicked)) {
                const bool on = win::Check(dialog, MiscDirectHailEnabled) == 0;
                win::SetCheck(dialog, MiscDirectHailEnabled, on ? 1 : 0);
                EnableDirectHailControls(dialog, on);
            }
            return 0;
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

// ---------------------------------------------------------------- PGP support settings (272)

void EnablePgpControls(win::Hwnd dialog, bool enable) {
    // Walks the ids as numbers, so the controls from PgpProgramPath to PgpDosVersion must be
    // numbered without gaps or strangers. PgpEnable has to lie outside the range, or switching PGP
    // off would grey the box that switches it on again.
    for (int id = PgpProgramPath; id <= PgpDosVersion; ++id) win::EnableItem(dialog, id, enable);
}

// The entries are filled even when PGP is disabled. They then appear greyed with their stored
// values, and Save reads them back, so switching PGP off does not lose the program path or the
// user id.
std::intptr_t PgpSettingsProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog: {
            DialogFrameHelper(dialog, dialog, m);
            PlaceNearOwner(dialog, 50, 70);
            win::SetCheck(dialog, PgpShowSessionsBox, Settings.PgpShowSessions != 0 ? 1 : 0);
            win::SetCheck(dialog, PgpDosVersion, Settings.PgpUseDosVersion != 0 ? 1 : 0);
            win::SetItemText(dialog, PgpProgramPath, Settings.PgpProgram.Get());
            win::SetItemText(dialog, PgpPassword, Settings.PgpPassPhrase.Get());
            win::SetItemText(dialog, PgpUser, Settings.PgpUserId.Get());
            const bool enabled = Settings.PgpEnabled != 0;
            win::SetCheck(dialog, PgpEnable, enabled ? 1 : 0);
            // Follows the stored state, so the controls agree with the check box from the start.
            EnablePgpControls(dialog, enabled);
            return 0;
        }
        case win::Msg::Control:
            if (m.p1 == PgpEnable && m.p2 == static_cast<std::intptr_t>(win::Notify::Clicked)) {
                // As in the Misc. Settings dialog, the new state is the opposite of the one shown,
                // and the handler sets it itself.
                const bool on = win::Check(dialog, PgpEnable) == 0;
                win::SetCheck(dialog, PgpEnable, on ? 1 : 0);
                EnablePgpControls(dialog, on);
            }
            return 0;
        case win::Msg::Command:
            if (m.p1 == PgpSave) {
                // Settings change on Save alone; Cancel closes the dialog and drops what was
                // toggled or typed.
                Settings.PgpEnabled = win::Check(dialog, PgpEnable) != 0 ? 1 : 0;
                Settings.PgpShowSessions = win::Check(dialog, PgpShowSessionsBox) != 0 ? 1 : 0;
                Settings.PgpUseDosVersion = win::Check(dialog, PgpDosVersion) != 0 ? 1 : 0;
                Settings.PgpProgram.Set(win::ItemText(dialog, PgpProgramPath));
                Settings.PgpPassPhrase.Set(win::ItemText(dialog, PgpPassword));
                Settings.PgpUserId.Set(win::ItemText(dialog, PgpUser));
                SaveSettings();
                RefreshStatusLine();
                win::PostClose(dialog);
            }
            if (m.p1 == PgpCancel) win::PostClose(dialog);
            return 0;
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

// ---------------------------------------------------------------- Account settings (557)

struct AccountEntry {
    int id;
    // Names the text setting behind the entry, so filling and saving can share one table.
    SharedText SettingsRecord::*field;
};
// The size must match the rows here too, as a spare row would hold a null member pointer. A
// further text entry needs just its row and the larger size.
constexpr std::array<AccountEntry, 9> AccountEntries = {{
    {AccountPopServer, &SettingsRecord::PopServer},
    {AccountPopAddress, &SettingsRecord::PopAddress},
    {AccountPopPassword, &SettingsRecord::PopPassword},
    {AccountSmtpServer, &SettingsRecord::SmtpServer},
    {AccountSmtpAddress, &SettingsRecord::SmtpAddress},
    {AccountSmtpPassword, &SettingsRecord::SmtpPassword},
    {AccountReplyAddress, &SettingsRecord::ReplyToAddress},
    {AccountReplyName, &SettingsRecord::ReplyToName},
    {AccountNickname, &SettingsRecord::Nickname},
}};

// The nine texts go through AccountEntries in both directions; the two check boxes are handled by
// name. Texts are stored as typed, with no check for empty ones, so an entry can be cleared on
// purpose.
std::intptr_t AccountSettingsProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(dialog, dialog, m);
            CenterOnScreen(dialog);
            // The settings are read again before the entries are filled, so the dialog starts from
            // the stored values. The call must stay ahead of the first use of Settings below.
            LoadSettings();
            win::SetCheck(dialog, AccountUseSendmail, Settings.UseSystemSendmail == 1 ? 1 : 0);
            win::SetCheck(dialog, AccountAllowPlainPassword, Settings.AllowPlainPopPassword != 0 ? 1 : 0);
            for (const AccountEntry& e : AccountEntries)
                win::SetItemText(dialog, e.id, (Settings.*e.field).Get());
            return 0;
        case win::Msg::Command:
            if (m.p1 == AccountSave) {
                for (const AccountEntry& e : AccountEntries)
                    (Settings.*e.field).Set(win::ItemText(dialog, e.id));
                Settings.UseSystemSendmail = win::Check(dialog, AccountUseSendmail) != 0 ? 1 : 0;
                Settings.AllowPlainPopPassword = win::Check(dialog, AccountAllowPlainPassword) != 0 ? 1 : 0;
                SaveSettings();
                // Builds the title after the new values are in place. MainCommand shows it once
                // this modal dialog has returned.
                BuildTitle();
                win::PostClose(dialog);
            }
            if (m.p1 == AccountCancel) win::PostClose(dialog);
            return 0;
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

}  // namespace

void ManualConnectDialog(win::Hwnd owner) { RunModalDialog(owner, ManualConnectDialogId, ManualConnectProc); }

void PortSettingsDialog(win::Hwnd owner) {
    // Each opening gets a fresh state. The handler below holds it by shared pointer, so it lives
    // as long as the handler does and the Destroy message still finds it.
    auto state = std::make_shared<PortDialogState>();
    RunModalDialog(owner, PortSettingsDialogId, [state](win::Hwnd dialog, const win::Message& m) {
        return PortSettingsProc(state, dialog, m);
    });
}

void MiscSettingsDialog(win::Hwnd owner) { RunModalDialog(owner, MiscSettingsDialogId, MiscSettingsProc); }
void PgpSettingsDialog(win::Hwnd owner) { RunModalDialog(owner, PgpSettingsDialogId, PgpSettingsProc); }
void AccountSettingsDialog(win::Hwnd owner) {
    RunModalDialog(owner, AccountSettingsDialogId, AccountSettingsProc);
}

}  // namespace chat
