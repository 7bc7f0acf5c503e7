// SPDX-License-Identifier: MIT
// "Manual connect", the port settings, "Misc. Settings", "PGP support
// settings" and "Internet account settings for Vantrel". Each runs modally,
// keeps the user's input when a value is refused, and saves through
// SaveSettings.

#include "chat/shell/settings_dialogs.h"

#include <array>
#include <string>

#include "chat/resources/resources.h"
#include "chat/session/connection.h"
#include "chat/shell/main_window.h"
#include "chat/shell/program_state.h"
#include "chat/shell/settings.h"
#include "chat/shell/status_text.h"
#include "shared/dialog_frame.h"
#include "shared/message_boxes.h"
#include "shared/placement.h"

namespace chat {
namespace {

void Refuse(win::Hwnd dialog, const char* text) { WarningBox(dialog, "Attention!", text); }

bool ListenButtonReads(const char* text) { return ListenButtonText() == text; }

void RefreshStatusLine() { ShowStatus(Listening != 0 ? StatusKind::WhileListening : StatusKind::Normal); }

// A number entry: the dialog layer's conversion; an entry that holds no number
// keeps the setting's old value.
void StoreNumber(win::Hwnd dialog, int id, SettingWord& field, bool isSigned) {
    const auto value = win::ItemInt(dialog, id, isSigned);
    if (!value) return;
    // Ports are read as 16-bit numbers, as the entries hold at most four digits.
    field = isSigned ? static_cast<std::int16_t>(*value) : static_cast<std::uint16_t>(*value);
}

// ---------------------------------------------------------------- Manual connect (261)

constexpr int ManualAddress = 1002;
constexpr int ManualConnect = 1003;
constexpr int ManualCancel = 1004;

void StopListeningIfOn() {
    if (ListenButtonReads("Listen ON")) {
        if (const win::Hwnd frame = MainFrame; frame != win::NoWindow) win::SendCommand(frame, ListenButton);
    }
}

void ManualConnectNow(win::Hwnd dialog) {
    if (Connected != 0 || Connecting != 0) return;
    const std::string address = win::ItemText(dialog, ManualAddress);
    if (address.empty()) {
        Refuse(dialog, "You must enter a valid IP address for Quillet to work properly.");
        return;
    }
    PartnerAddress.Set(address);
    StopListeningIfOn();
    if (address[0] >= '0' && address[0] <= '9') {
        StartConnectByAddress();
    } else {
        StartConnectByName();
    }
    win::PostClose(dialog);
}

std::intptr_t ManualConnectProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(dialog, dialog, m);
            StopListeningIfOn();
            PlaceNearOwner(dialog, 50, 70);
            win::SetItemText(dialog, ManualAddress, PartnerAddress.Get());
            if (Connected != 0 || Connecting != 0) win::EnableItem(dialog, ManualConnect, false);
            return 0;
        case win::Msg::Command:
            if (m.p1 == ManualConnect) ManualConnectNow(dialog);
            if (m.p1 == ManualCancel) win::PostClose(dialog);
            return 0;
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

// ---------------------------------------------------------------- Port settings (262)

constexpr int PortSave = 1000;
constexpr int PortCancel = 1001;
constexpr int PortTransmit = 1002;
constexpr int PortReceive = 1003;
constexpr int PortFile = 1004;
constexpr int PortReset = 1006;

struct PortDialogState {
    bool restartListening = false;
};

std::string ResetButtonText() {
    return "Reset ports to R:" + std::to_string(Settings.ResetReceivePort.load()) +
           " T:" + std::to_string(Settings.ResetTransmitPort.load()) +
           " F:" + std::to_string(Settings.ResetFilePort.load());
}

void SavePorts(win::Hwnd dialog) {
    if (ListenButtonReads("Connected!")) {
        // A session began while the dialog was open: only the file port may change.
        if (TransferBusy != 0) {
            Refuse(dialog, "No Current ports will be changed while connected and transfering files.");
            return;
        }
        if (win::ItemTextLength(dialog, PortFile) == 0) {
            Refuse(dialog, "You must enter a port number between 0-9999.");
            return;
        }
        StoreNumber(dialog, PortFile, Settings.FilePort, true);
        SaveSettings();
        RefreshStatusLine();
        WarningBox(dialog, "Notice :", "ONLY the current FTP port will be changed while connected.");
        win::PostClose(dialog);
        return;
    }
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

void ResetPorts(win::Hwnd dialog) {
    if (Connected != 0) return;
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
            state->restartListening = ListenButtonReads("Listen ON");
            if (state->restartListening) {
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

constexpr int MiscInterval = 1000;
constexpr int MiscDownloadDir = 1008;
constexpr int MiscUploadDir = 1009;
constexpr int MiscResetReceive = 1026;
constexpr int MiscResetTransmit = 1027;
constexpr int MiscResetFile = 1028;
constexpr int MiscNotifyQuillet = 1036;
constexpr int MiscShowElapsed = 1035;
constexpr int MiscDirectHail = 1038;
constexpr int MiscInternetMode = 1039;
constexpr int MiscNetworkMode = 1037;
constexpr int MiscHailPort = 1040;
constexpr int MiscHailPortLabel = 1041;
constexpr int MiscSave = 1006;
constexpr int MiscCancel = 1007;

// Check boxes that show a setting that is exactly 1.
struct CheckSetting {
    int id;
    SettingWord SettingsRecord::*field;
};
constexpr std::array<CheckSetting, 18> MiscChecks = {{
    {1005, &SettingsRecord::AutoSyncPortsFromHail},
    {1012, &SettingsRecord::UseMachineIp},
    {1004, &SettingsRecord::StartMinimized},
    {1002, &SettingsRecord::UnhideWhenHailed},
    {1033, &SettingsRecord::PromptOnDrop},
    {1034, &SettingsRecord::PromptOnClose},
    {1013, &SettingsRecord::StartPhrasesAtStartup},
    {1014, &SettingsRecord::BeepIncomingFile},
    {1015, &SettingsRecord::BeepConnected},
    {1016, &SettingsRecord::BeepWakeUp},
    {1017, &SettingsRecord::BeepEcho},
    {1018, &SettingsRecord::BeepSendFile},
    {1019, &SettingsRecord::BeepSendHail},
    {1020, &SettingsRecord::BeepHailReceived},
    {1021, &SettingsRecord::BeepFileReceivedOk},
    {1022, &SettingsRecord::BeepFileReceivedFailed},
    {1023, &SettingsRecord::BeepTransferRejected},
    {1024, &SettingsRecord::BeepFileSentOk},
}};

void EnableDirectHailControls(win::Hwnd dialog, bool enable) {
    for (const int id : {MiscNetworkMode, MiscInternetMode, MiscHailPort, MiscHailPortLabel}) {
        win::EnableItem(dialog, id, enable);
    }
}

int PortOrDefault(int value, int fallback) { return value > 0 ? value : fallback; }

void InitMisc(win::Hwnd dialog) {
    CenterOnScreen(dialog);
    win::SpinSetLimits(dialog, MiscInterval, 10, 3600);
    win::SpinSetValue(dialog, MiscInterval, Settings.MonitorIntervalSeconds);
    Settings.HailListenLevel = 2;
    win::SetItemText(dialog, MiscDownloadDir, Settings.DownloadDir.Get());
    win::SetItemText(dialog, MiscUploadDir, Settings.UploadDir.Get());
    for (const CheckSetting& c : MiscChecks) {
        win::SetCheck(dialog, c.id, (Settings.*c.field).load() == 1 ? 1 : 0);
    }
    win::SetCheck(dialog, 1025, Settings.BeepFileSentFailed == 1 ? 1 : 0);
    win::SetCheck(dialog, MiscNotifyQuillet, Settings.IgnoreQuilletHails == 0 ? 1 : 0);
    win::SetCheck(dialog, MiscShowElapsed, Settings.ShowElapsedTime != 0 ? 1 : 0);
    if (DirectHailActive == 0) Settings.DirectHailEnabled = 0;
    win::SetCheck(dialog, Settings.MonitorMode != 0 ? MiscNetworkMode : MiscInternetMode, 1);
    const bool directHail = Settings.DirectHailEnabled != 0;
    win::SetCheck(dialog, MiscDirectHail, directHail ? 1 : 0);
    EnableDirectHailControls(dialog, directHail);
    win::SetItemInt(dialog, MiscResetReceive, PortOrDefault(Settings.ResetReceivePort, 6667), true);
    win::SetItemInt(dialog, MiscResetTransmit, PortOrDefault(Settings.ResetTransmitPort, 6667), true);
    win::SetItemInt(dialog, MiscResetFile, PortOrDefault(Settings.ResetFilePort, 21), true);
    win::SetItemInt(dialog, MiscHailPort, PortOrDefault(Settings.DirectHailPort, 8893), true);
}

void SaveMisc(win::Hwnd dialog) {
    if (const auto interval = win::SpinValue(dialog, MiscInterval))
        Settings.MonitorIntervalSeconds = *interval;
    Settings.HailListenLevel = 2;
    Settings.DownloadDir.Set(win::ItemText(dialog, MiscDownloadDir));
    Settings.UploadDir.Set(win::ItemText(dialog, MiscUploadDir));
    StoreNumber(dialog, MiscResetReceive, Settings.ResetReceivePort, false);
    StoreNumber(dialog, MiscResetTransmit, Settings.ResetTransmitPort, false);
    StoreNumber(dialog, MiscResetFile, Settings.ResetFilePort, false);
    if (const auto port = win::ItemInt(dialog, MiscHailPort, false)) Settings.DirectHailPort = *port;
    for (const CheckSetting& c : MiscChecks) (Settings.*c.field) = win::Check(dialog, c.id) != 0 ? 1 : 0;
    Settings.BeepFileSentFailed = win::Check(dialog, 1025) != 0 ? 1 : 0;
    Settings.IgnoreQuilletHails = win::Check(dialog, MiscNotifyQuillet) != 0 ? 0 : 1;

    const win::Hwnd main = MainDialog;
    if (win::Check(dialog, MiscShowElapsed) != 0) {
        Settings.ShowElapsedTime = 1;
        if (Connected != 0 && main != win::NoWindow) {
            win::StartTimer(main, ElapsedTimerId, ElapsedTimerMs);
            ElapsedSeconds = 0;
            ShowStatus(StatusKind::Normal);
        }
    } else {
        Settings.ShowElapsedTime = 0;
        if (main != win::NoWindow) win::StopTimer(main, ElapsedTimerId);
        if (Connected != 0) ShowStatus(StatusKind::Normal);
    }

    Settings.MonitorMode = win::Check(dialog, MiscNetworkMode) != 0 ? 1 : 0;
    // The direct-hail listener arrives with direct hails; its setting is kept already.
    Settings.DirectHailEnabled = win::Check(dialog, MiscDirectHail) != 0 ? 1 : 0;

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
            if (m.p1 == MiscDirectHail && m.p2 == static_cast<std::intptr_t>(win::Notify::Clicked)) {
                const bool on = win::Check(dialog, MiscDirectHail) == 0;
                win::SetCheck(dialog, MiscDirectHail, on ? 1 : 0);
                EnableDirectHailControls(dialog, on);
            }
            return 0;
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

// ---------------------------------------------------------------- PGP support settings (272)

constexpr int PgpSave = 1000;
constexpr int PgpCancel = 1001;
constexpr int PgpEnable = 1002;
constexpr int PgpProgramEntry = 1003;
constexpr int PgpPassEntry = 1004;
constexpr int PgpUserEntry = 1005;
constexpr int PgpShowCheck = 1006;
constexpr int PgpDosCheck = 1010;

void EnablePgpControls(win::Hwnd dialog, bool enable) {
    for (int id = 1003; id <= 1010; ++id) win::EnableItem(dialog, id, enable);
}

std::intptr_t PgpSettingsProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog: {
            DialogFrameHelper(dialog, dialog, m);
            PlaceNearOwner(dialog, 50, 70);
            win::SetCheck(dialog, PgpShowCheck, Settings.PgpShowSessions != 0 ? 1 : 0);
            win::SetCheck(dialog, PgpDosCheck, Settings.PgpUseDosVersion != 0 ? 1 : 0);
            win::SetItemText(dialog, PgpProgramEntry, Settings.PgpProgram.Get());
            win::SetItemText(dialog, PgpPassEntry, Settings.PgpPassPhrase.Get());
            win::SetItemText(dialog, PgpUserEntry, Settings.PgpUserId.Get());
            const bool enabled = Settings.PgpEnabled != 0;
            win::SetCheck(dialog, PgpEnable, enabled ? 1 : 0);
            EnablePgpControls(dialog, enabled);
            return 0;
        }
        case win::Msg::Control:
            if (m.p1 == PgpEnable && m.p2 == static_cast<std::intptr_t>(win::Notify::Clicked)) {
                const bool on = win::Check(dialog, PgpEnable) == 0;
                win::SetCheck(dialog, PgpEnable, on ? 1 : 0);
                EnablePgpControls(dialog, on);
            }
            return 0;
        case win::Msg::Command:
            if (m.p1 == PgpSave) {
                Settings.PgpEnabled = win::Check(dialog, PgpEnable) != 0 ? 1 : 0;
                Settings.PgpShowSessions = win::Check(dialog, PgpShowCheck) != 0 ? 1 : 0;
                Settings.PgpUseDosVersion = win::Check(dialog, PgpDosCheck) != 0 ? 1 : 0;
                Settings.PgpProgram.Set(win::ItemText(dialog, PgpProgramEntry));
                Settings.PgpPassPhrase.Set(win::ItemText(dialog, PgpPassEntry));
                Settings.PgpUserId.Set(win::ItemText(dialog, PgpUserEntry));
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

constexpr int AccountSave = 1019;
constexpr int AccountCancel = 1020;
constexpr int AccountSendmail = 1024;

struct AccountEntry {
    int id;
    SharedText SettingsRecord::*field;
};
constexpr std::array<AccountEntry, 9> AccountEntries = {{
    {1004, &SettingsRecord::PopServer},
    {1005, &SettingsRecord::PopAddress},
    {1006, &SettingsRecord::PopPassword},
    {1012, &SettingsRecord::SmtpServer},
    {1013, &SettingsRecord::SmtpAddress},
    {1016, &SettingsRecord::SmtpPassword},
    {1017, &SettingsRecord::ReplyToAddress},
    {1018, &SettingsRecord::ReplyToName},
    {1007, &SettingsRecord::Nickname},
}};

std::intptr_t AccountSettingsProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(dialog, dialog, m);
            CenterOnScreen(dialog);
            LoadSettings();
            win::SetCheck(dialog, AccountSendmail, Settings.UseSystemSendmail == 1 ? 1 : 0);
            for (const AccountEntry& e : AccountEntries)
                win::SetItemText(dialog, e.id, (Settings.*e.field).Get());
            return 0;
        case win::Msg::Command:
            if (m.p1 == AccountSave) {
                for (const AccountEntry& e : AccountEntries)
                    (Settings.*e.field).Set(win::ItemText(dialog, e.id));
                Settings.UseSystemSendmail = win::Check(dialog, AccountSendmail) != 0 ? 1 : 0;
                SaveSettings();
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
