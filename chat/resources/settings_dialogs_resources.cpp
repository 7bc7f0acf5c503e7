// SPDX-License-Identifier: MIT
// The settings dialogs: manual connect, ports, misc., PGP and account.

#include "chat/resources/resources.h"
#include "chat/resources/template_builders.h"
#include "shared/dialog_style.h"

namespace chat {
namespace {

using namespace res;

// Describes the five settings dialogs as templates and registers them with the window layer. Each
// builder sets id, title and size, then lists the controls from the top of the dialog down, with y
// counted from the bottom edge. Labels that no code needs to reach have NoId, while those with an
// id can be found and changed at run time. The templates hold no stored settings, so the code that
// opens a dialog has to load the values and read them back on saving.
win::DialogTemplate ManualConnectTemplate() {
    win::DialogTemplate d;
    d.id = ManualConnectDialogId;
    d.title = "Manual connect";
    d.cx = 210;
    d.cy = 78;
    d.controls = {
        Label(ManualConnectPrompt, 8, 54, 194, 18,
              "Enter the IP address for the person you intend to connect with."),
        Label(NoId, 8, 36, 50, 12, "IP address"),
        Entry(ManualConnectAddress, 60, 36, 140, 12, 40),
        Button(ManualConnectButton, 40, 8, 60, 18, "Co~nnect", win::Default),
        Button(ManualConnectCancel, 110, 8, 60, 18, "~Cancel"),
    };
    return d;
}

// Receiving comes first on screen, but PortTransmit is 1002 and PortReceive is 1003. Code that
// walks the ids in number order meets the fields in a different order from the user.
win::DialogTemplate PortSettingsTemplate() {
    win::DialogTemplate d;
    d.id = PortSettingsDialogId;
    d.title = "Set Receiving, transmit, and file transfer ports";
    d.cx = 220;
    d.cy = 118;
    // The three rows are 16 apart, at 92, 76 and 60. The reset button lies across the full width
    // above Save and Cancel, because it acts on all the fields rather than on one row.
    d.controls = {
        Label(NoId, 10, 92, 110, 12, "Receiving port"),
        Entry(PortReceive, 130, 92, 40, 12, 4),
        Label(NoId, 10, 76, 110, 12, "Transmitting port"),
        Entry(PortTransmit, 130, 76, 40, 12, 4),
        Label(NoId, 10, 60, 110, 12, "File transfer port"),
        Entry(PortFile, 130, 60, 40, 12, 4),
        Button(PortReset, 10, 34, 200, 18, "Reset ports"),
        Button(PortSave, 40, 8, 60, 18, "~Save", win::Default),
        Button(PortCancel, 120, 8, 60, 18, "~Cancel"),
    };
    return d;
}

// Two radio buttons choose between Internet and Network hailing. The first carries win::Group,
// which starts the group, and the second follows it directly to belong to the same choice; a
// control with that flag between them would split the pair. The Group calls are something else:
// they draw the frames. The box that enables direct hailing is given win::None instead of
// AutoCheck, so its template does not ask for the mark to toggle by itself.
win::DialogTemplate MiscSettingsTemplate() {
    win::DialogTemplate d;
    d.id = MiscSettingsDialogId;
    d.title = "Misc. Settings";
    // The frames of the right column start at 214 and are 190 wide, so they end at 404 and leave a
    // margin of 6.
    d.cx = 410;
    // The option boxes on the left are 14 apart, from 186 down to 74. The beeps use the same step
    // in two columns of six, from 240 down to 170. One more option on the left would land at 60
    // and still clear the buttons, which end at 24.
    d.cy = 272;
    // Left column: interval, folders, reset ports, options. Right column: beeps, direct hail.
    d.controls = {
        Label(NoId, 8, 252, 120, 12, "Monitor (mail) interval (seconds)"),
        Make(win::ControlKind::SpinButton, MiscMonitorInterval, 130, 252, 44, 12, ""),
        Label(NoId, 8, 236, 80, 12, "Default download dir."),
        Entry(MiscDownloadDir, 90, 236, 90, 12, 260),
        Label(NoId, 8, 220, 80, 12, "Default upload dir"),
        Entry(MiscUploadDir, 90, 220, 90, 12, 260),
        Label(NoId, 8, 204, 70, 12, "Default reset ports"),
        Label(NoId, 78, 204, 10, 12, "R:"),
        Entry(MiscResetReceivePort, 88, 204, 24, 12, 4),
        Label(NoId, 114, 204, 10, 12, "T:"),
        Entry(MiscResetTransmitPort, 124, 204, 24, 12, 4),
        Label(NoId, 150, 204, 10, 12, "F:"),
        Entry(MiscResetFilePort, 160, 204, 24, 12, 4),
        CheckBox(MiscAutoSyncPorts, 8, 186, 200, 12, "Auto-synchronize ports from a hail message"),
        CheckBox(MiscUseMachineIp, 8, 172, 200, 12, "Force Vantrel to use machine (network) IP"),
        CheckBox(MiscStartPhrases, 8, 158, 200, 12, "Start Phrase list at program startup"),
        CheckBox(MiscStartMinimized, 8, 144, 200, 12, "Start Vantrel minimized"),
        CheckBox(MiscUnhideWhenHailed, 8, 130, 200, 12, "Unhide and bring to the front when hailed"),
        CheckBox(MiscPromptOnDrop, 8, 116, 200, 12, "Prompt when dragging & dropping files to send"),
        CheckBox(MiscPromptOnClose, 8, 102, 200, 12, "Prompt when closing Vantrel"),
        CheckBox(MiscNotifyQuilletHails, 8, 88, 200, 12, "Notify if QUILLET Hail messages are detected"),
        CheckBox(MiscShowElapsedTime, 8, 74, 200, 12, "Show elapsed time on connect"),
        Group(214, 100, 190, 166, " Beep me when ... "),
        CheckBox(MiscBeepIncomingFile, 220, 240, 88, 12, "Incoming file"),
        CheckBox(MiscBeepConnected, 220, 226, 88, 12, "Connected!"),
        CheckBox(MiscBeepWakeUp, 220, 212, 88, 12, "Wake up!"),
        CheckBox(MiscBeepEcho, 220, 198, 88, 12, "Echo"),
        CheckBox(MiscBeepSendFile, 220, 184, 88, 12, "Send file"),
        CheckBox(MiscBeepSendHail, 220, 170, 88, 12, "Send Hail"),
        CheckBox(MiscBeepHailReceived, 310, 240, 90, 12, "Receiving a Hail"),
        CheckBox(MiscBeepFileReceived, 310, 226, 90, 12, "File received OK"),
        CheckBox(MiscBeepFileNotReceived, 310, 212, 90, 12, "File not received OK"),
        CheckBox(MiscBeepTransferRejected, 310, 198, 90, 12, "Transfer rejected"),
        CheckBox(MiscBeepFileSent, 310, 184, 90, 12, "File sent OK"),
        CheckBox(MiscBeepFileNotSent, 310, 170, 90, 12, "File not sent OK"),
        Group(214, 26, 190, 70, " TCP/IP hailing "),
        CheckBox(MiscDirectHailEnabled, 220, 70, 180, 12, "Enable TCP/IP direct Hail monitoring", win::None),
        Radio(MiscDirectHailInternet, 220, 58, 180, 12, "Monitor for Internet Hailing messages",
              win::AutoCheck | win::Group),
        Radio(MiscDirectHailNetwork, 220, 46, 180, 12, "Monitor for Network Hailing messages"),
        Label(MiscDirectHailPortLabel, 220, 34, 80, 12, "TCP/IP hailing port"),
        Entry(MiscDirectHailPort, 304, 34, 50, 12, 32),
        Button(MiscSave, 135, 6, 60, 18, "~Save", win::Default),
        Button(MiscCancel, 215, 6, 60, 18, "~Cancel"),
    };
    return d;
}

// The labels of the program, password and user fields have ids, so code can change each one along
// with its field, for instance when support is switched on or off.
win::DialogTemplate PgpSettingsTemplate() {
    win::DialogTemplate d;
    d.id = PgpSettingsDialogId;
    d.title = "PGP support settings";
    d.cx = 240;
    d.cy = 140;
    // The enable box is given win::None, while the hidden box beside it names AutoCheck, so code
    // has to keep its mark in step with the clicks. HiddenInput keeps the password from being
    // shown as it is typed.
    d.controls = {
        CheckBox(PgpEnable, 8, 118, 150, 12, "Enable PGP encryption support", win::None),
        // Kept for the stored setting; it has no meaning with GnuPG on Linux.
        CheckBox(PgpDosVersion, 160, 118, 72, 12, "Use DOS version", win::AutoCheck | win::Hidden),
        Label(PgpProgramLabel, 8, 98, 60, 12, "GnuPG program"),
        Entry(PgpProgramPath, 70, 98, 160, 12, 260),
        Label(PgpPasswordLabel, 8, 82, 60, 12, "Password"),
        Entry(PgpPassword, 70, 82, 160, 12, 260, win::HiddenInput),
        Label(PgpUserLabel, 8, 66, 60, 12, "User ID"),
        Entry(PgpUser, 70, 66, 160, 12, 260),
        CheckBox(PgpShowSessionsBox, 8, 46, 220, 12, "Show PGP sessions (for debugging problems)"),
        Button(PgpSave, 50, 8, 60, 18, "~Save", win::Default),
        Button(PgpCancel, 130, 8, 60, 18, "~Cancel"),
    };
    return d;
}

// Two frames separate receiving from sending, each with its own server, address and password. The
// receiving frame spans 158 to 252 and the sending frame 50 to 154. The nickname at 32 lies below
// both, as it belongs to neither.
win::DialogTemplate AccountSettingsTemplate() {
    win::DialogTemplate d;
    d.id = AccountSettingsDialogId;
    d.title = "Internet account settings for Vantrel";
    d.cx = 310;
    d.cy = 280;
    // The warning at 163 is indented to 24 to read as part of the check box over it, which starts
    // at 12. It has an id, unlike the field labels, so code can reach it. Both password fields use
    // HiddenInput. The rows of the sending frame are 14 apart from the SMTP server down, against
    // 16 in the receiving frame, to fit five fields below the sendmail box.
    d.controls = {
        Label(NoId, 8, 256, 294, 20, "Internet account settings for Vantrel", win::CenterText, HeadingFont),
        Group(6, 158, 298, 94, " Settings for receiving hailing messages "),
        Label(NoId, 12, 228, 70, 12, "Pop server"),
        Entry(AccountPopServer, 86, 228, 210, 12, 80),
        Label(NoId, 12, 212, 70, 12, "Mail address"),
        Entry(AccountPopAddress, 86, 212, 210, 12, 80),
        Label(NoId, 12, 196, 70, 12, "Password"),
        Entry(AccountPopPassword, 86, 196, 210, 12, 80, win::HiddenInput),
        CheckBox(AccountAllowPlainPassword, 12, 178, 286, 12, "Allow the password without encryption"),
        Label(AccountPlainPasswordRisk, 24, 163, 274, 12,
              "Risky: anyone on the network path can read the password."),
        Group(6, 50, 298, 104, " Settings for sending Hailing messages "),
        CheckBox(AccountUseSendmail, 12, 128, 286, 12, "Use the system's sendmail, not Vantrel's SMTP"),
        Label(NoId, 12, 112, 70, 12, "SMTP server"),
        Entry(AccountSmtpServer, 86, 112, 210, 12, 80),
        Label(NoId, 12, 98, 70, 12, "Mail address"),
        Entry(AccountSmtpAddress, 86, 98, 210, 12, 80),
        Label(NoId, 12, 84, 70, 12, "Password"),
        Entry(AccountSmtpPassword, 86, 84, 210, 12, 80, win::HiddenInput),
        Label(NoId, 12, 70, 70, 12, "Reply to addr."),
        Entry(AccountReplyAddress, 86, 70, 210, 12, 80),
        Label(NoId, 12, 56, 70, 12, "Reply to name"),
        Entry(AccountReplyName, 86, 56, 210, 12, 80),
        Label(NoId, 12, 32, 70, 12, "Nickname"),
        Entry(AccountNickname, 86, 32, 210, 12, 80),
        Button(AccountSave, 75, 6, 70, 18, "~Save settings", win::Default),
        Button(AccountCancel, 165, 6, 70, 18, "~Cancel"),
    };
    return d;
}

}  // namespace

// A dialog built above but left out here never reaches the window layer. Each call passes a
// temporary template, so nothing in this function keeps a copy to change later.
void RegisterSettingsDialogResources() {
    win::RegisterDialog(ManualConnectTemplate());
    win::RegisterDialog(PortSettingsTemplate());
    win::RegisterDialog(MiscSettingsTemplate());
    win::RegisterDialog(PgpSettingsTemplate());
    win::RegisterDialog(AccountSettingsTemplate());
}

}  // namespace chat
