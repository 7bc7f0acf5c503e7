// SPDX-License-Identifier: MIT
// The mail checker's templates as data: the checker window, its popup menu,
// the About box, the notification popup and the two settings dialogs.

#include "mailcheck/resources/resources.h"

#include "package_version.h"
#include "platform/window/window.h"
#include "shared/dialog_style.h"

namespace mailcheck {
namespace {

using win::ControlKind;
// Describes the dialogs and the popup menu as plain values and hands them to the window layer.
// Small helpers funnel into Make, so each template function reads as a table of ids, positions,
// sizes and texts. Positions count from the lower left corner with y growing upward: the settings
// buttons sit at y 6, the title at 232. RegisterCheckerResources builds every template once and
// registers it, which has to happen before a window is created from one of the ids.
constexpr int NoId = -1;  // texts and group boxes nobody addresses

// The helpers and the local lambdas of PreviewTemplate end here, so this is the one call to
// win::MakeControl. Text and font are taken by value and moved on.
win::ControlTemplate Make(ControlKind kind, int id, int x, int y, int cx, int cy, std::string text = {},
                          std::uint32_t style = win::None, std::string font = {}, int limit = 0) {
    return win::MakeControl(kind, id, x, y, cx, cy, std::move(text), style, std::move(font), limit);
}
win::ControlTemplate Label(int id, int x, int y, int cx, int cy, std::string text,
                           std::uint32_t style = win::None) {
    return Make(ControlKind::Static, id, x, y, cx, cy, std::move(text), style);
}
// The id comes last and defaults to NoId, unlike in the other helpers, because few frames are
// addressed later; PopupStatusGroup and BaseNameGroup are two that have one.
win::ControlTemplate Group(int x, int y, int cx, int cy, std::string text, int id = NoId) {
    return Make(ControlKind::GroupBox, id, x, y, cx, cy, std::move(text));
}
// The first radio button of each set starts a new group.
win::ControlTemplate Radio(int id, int x, int y, int cx, std::string text, std::uint32_t style = win::None) {
    // Pass win::Group for the first button of a set and leave it off the rest: SetDontCheck has
    // it, SetCheckOnce and SetAutocheck follow without it.
    return Make(ControlKind::RadioButton, id, x, y, cx, 10, std::move(text), style);
}
win::ControlTemplate Check(int id, int x, int y, int cx, std::string text) {
    return Make(ControlKind::CheckBox, id, x, y, cx, 10, std::move(text), win::AutoCheck);
}
// The empty braces skip text and font to reach the limit. Fields start out empty; the account
// fields pass a limit of 32, those for paths and arguments 260.
win::ControlTemplate Entry(int id, int x, int y, int cx, int limit, std::uint32_t style = win::None) {
    return Make(ControlKind::Entry, id, x, y, cx, 10, {}, style, {}, limit);
}
// The template carries neither a range nor a value for the spin button.
win::ControlTemplate Spin(int id, int x, int y, int cx) {
    return Make(ControlKind::SpinButton, id, x, y, cx, 11);
}
// Pass win::Default for at most one button in a dialog, the one that Enter presses.
win::ControlTemplate Push(int id, int x, int y, int cx, std::string text, std::uint32_t style = win::None) {
    return Make(ControlKind::Button, id, x, y, cx, 14, std::move(text), style);
}
// Works on its own copy and returns it, so it can wrap a Make call inside a control list.
win::ControlTemplate Colored(win::ControlTemplate c, int fore, int back) {
    c.foreColor = fore;
    c.backColor = back;
    return c;
}

constexpr int PaleGrey = 15;

win::DialogTemplate CheckerWindowTemplate() {
    win::DialogTemplate d;
    d.id = CheckerWindowId;
    d.title = "Courlet";
    // Two rows of a line each: the server's name readable above the status.
    d.cx = 126;
    d.cy = 20;
    // The title lies above the status although it is listed first: y 10 against y 0, each 10 high,
    // which fills the 20 of cy. The status starts disabled, and the enableStatus effect in
    // WindowCheckEffects enables it.
    d.controls = {
        Colored(Make(ControlKind::Static, CheckerTitle, 0, 10, 126, 10, "Courlet", win::CenterText,
                     "8.Helv Bold"),
                -3, PaleGrey),
        Make(ControlKind::Static, CheckerStatus, 0, 0, 126, 10, "", win::CenterText | win::Disabled),
    };
    return d;
}

// The letter after ~ is the item's key, which is why some marks sit inside a word: r starts
// autochecking, t stops it. The twelve letters all differ, so a new item needs a free one. No item
// is ticked here; ShowMenu sets the tick of CmdMinimizeAtStartup each time the menu opens.
win::MenuTemplate CheckerMenuTemplate() {
    return {CheckerMenuId,
            {
                {CmdStartAutocheck, "Sta~rt autochecking for mail", win::MenuNone, {}},
                {CmdStopAutocheck, "S~top autochecking for mail", win::MenuNone, {}},
                {CmdCheckNow, "C~heck for mail now", win::MenuNone, {}},
                {CmdMinimizeAtStartup, "M~inimize at program startup", win::MenuNone, {}},
                {CmdMinimizeNow, "~Minimize now", win::MenuNone, {}},
                {CmdStartMailProgram, "Start mail ~program", win::MenuNone, {}},
                {CmdPreview, "Pre~view mail", win::MenuNone, {}},
                {CmdQuit, "~Quit", win::MenuNone, {}},
                {CmdSettings, "~Settings ...", win::MenuNone, {}},
                {CmdChatSettings, "Va~ntrel settings ...", win::MenuNone, {}},
                {CmdHelp, "H~elp ...", win::MenuNone, {}},
                {CmdAbout, "~About ...", win::MenuNone, {}},
            }};
}

win::DialogTemplate AboutTemplate() {
    win::DialogTemplate d;
    d.id = AboutDialogId;
    d.title = "About Courlet";
    d.cx = 200;
    d.cy = 110;
    // AboutName has no text in the template, while the version is joined in when the template is
    // built. Starting from a std::string makes + join text even if PackageVersion is a plain
    // character array. The buttons span x 45 to 155 of 200, which leaves 45 on either side.
    d.controls = {
        Make(ControlKind::Static, AboutName, 5, 50, 190, 55, "", win::CenterText),
        Label(AboutVersion, 5, 32, 190, 10, std::string("Version ") + PackageVersion, win::CenterText),
        Push(AboutOk, 45, 6, 50, "~OK", win::Default),
        Push(AboutHelp, 105, 6, 50, "~Help"),
    };
    return d;
}

win::DialogTemplate PopupTemplate() {
    win::DialogTemplate d;
    d.id = NotificationPopupId;
    d.title = "Courlet notification dialog";
    // Wide enough for the heading; the controls below are centred in it.
    d.cx = 250;
    d.cy = 98;
    // The heading spans x 4 to 246 of 250 and the bottom buttons 32 to 218, so the margins are 4
    // and 32 on both sides. Keep that balance when a width changes. The status text is empty in
    // the template.
    d.controls = {
        Make(ControlKind::Static, PopupHeading, 4, 72, 242, 22, "Courlet - New Mail Notification!",
             win::CenterText, HeadingFont),
        Group(8, 40, 234, 30, "", PopupStatusGroup),
        Make(ControlKind::Static, PopupStatus, 14, 46, 222, 14, "", win::CenterText, "12.Helv"),
        Push(PopupOk, 32, 22, 44, "~OK", win::Default),
        Push(PopupOkSuspend, 80, 22, 60, "~OK-Suspend"),
        Spin(PopupSuspendMinutes, 144, 24, 30),
        Label(NoId, 176, 24, 44, 10, "minutes"),
        Push(PopupStartPreview, 32, 4, 90, "OK-Start preview"),
        Push(PopupStartProgram, 128, 4, 90, "OK-Start program"),
    };
    return d;
}

// Two columns of frames stand inside the outer one: the left covers x 8 to 186, the right 192 to
// 412. A control has to fit its frame in both directions; the account frame, for example, covers y
// 144 to 228, and its rows start at 202, 188, 174, 160 and 148.
win::DialogTemplate SettingsTemplate() {
    win::DialogTemplate d;
    d.id = SettingsDialogId;
    d.title = "Settings for Courlet";
    // Rows from the bottom: the buttons, two rows for the mail program and
    // the preview, the startup and method groups, the account and
    // notification groups, the title; each group's controls clear its frame.
    d.cx = 420;
    d.cy = 256;
    // There are three radio sets, each opened by win::Group: startup mode, when to notify, and
    // method. The method set has check boxes and a spin button between its radio buttons. Giving
    // one of those win::Group would start a new group there and cut "Play .WAV file" off from the
    // other methods.
    d.controls = {
        Group(2, 2, 416, 250, "", NoId),
        Make(ControlKind::Static, SetTitle, 8, 232, 404, 14, "Settings for Courlet", win::CenterText,
             HeadingFont),
        Group(8, 144, 178, 84, " Internet account information "),
        Label(NoId, 14, 202, 56, 10, "Domain name"),
        Entry(SetServer, 72, 202, 108, 32),
        Label(NoId, 14, 188, 56, 10, "User name"),
        Entry(SetUser, 72, 188, 108, 32),
        Label(NoId, 14, 174, 56, 10, "Password"),
        Entry(SetPassword, 72, 174, 108, 32, win::HiddenInput),
        Check(SetAllowPlainPassword, 14, 160, 166, "Allow the password without encryption"),
        Label(SetPlainPasswordRisk, 24, 148, 156, 10, "Risky: others on the network can read it."),

        Group(8, 52, 178, 86, " Program startup "),
        Group(14, 74, 80, 50, " Mail messages"),
        Radio(SetDontCheck, 18, 100, 72, "Don't check", win::Group),
        Radio(SetCheckOnce, 18, 89, 72, "Check once"),
        Radio(SetAutocheck, 18, 78, 72, "Autocheck"),
        Check(SetMinimize, 100, 100, 80, "Minimize"),
        Label(SetAutocheckSecondsLabel, 100, 88, 80, 10, "Autocheck (seconds)"),
        Spin(SetAutocheckSeconds, 100, 76, 60),
        Check(SetFloatToTop, 14, 58, 166, "Force window to float to top"),

        Group(192, 144, 220, 84, " Mail notification "),
        Radio(SetEveryCheck, 198, 202, 210, "Every time CL checks for mail", win::Group),
        Radio(SetOnlyWhenMail, 198, 188, 210, "Only when mail is found"),

        Group(192, 52, 220, 86, " Notifications methods "),
        Radio(SetMethodNone, 198, 114, 50, "None", win::Group),
        Radio(SetMethodBeep, 198, 101, 50, "Beep"),
        Radio(SetMethodFlash, 198, 88, 50, "Flash"),
        Radio(SetMethodPopup, 254, 114, 70, "Popup dialog"),
        Check(SetPopupBeep, 330, 114, 50, "Beep"),
        Check(SetAutoclose, 254, 101, 70, "Autoclose in :"),
        Spin(SetAutocloseSeconds, 326, 100, 28),
        Label(SetAutocloseLabel, 356, 101, 50, 10, "seconds"),
        Radio(SetMethodWave, 198, 75, 90, "Play .WAV file"),
        Entry(SetWaveFile, 198, 60, 208, 260),

        Check(SetStartProgram, 8, 38, 176, "Start program on notification (or menu)"),
        Entry(SetMailProgram, 8, 24, 176, 260),
        Label(NoId, 190, 38, 44, 10, "Arguments"),
        Entry(SetMailProgramArgs, 236, 38, 176, 260),
        Check(SetStartPreview, 190, 24, 222, "Start Courlet Preview screen (or menu)"),
        Check(SetQueryOnPreview, 126, 8, 146, "Start mail query on preview open"),
        Label(NoId, 8, 9, 86, 8, "Max. lines to download"),
        Spin(SetMaxLines, 96, 8, 26),
        Push(SetSave, 350, 6, 62, "~Save settings", win::Default),
        Push(SetCancel, 290, 6, 56, "~Cancel"),
    };
    return d;
}

win::DialogTemplate ChatIntegrationTemplate() {
    win::DialogTemplate d;
    d.id = ChatIntegrationDialogId;
    d.title = "Settings to integrate with Vantrel";
    d.cx = 242;
    d.cy = 96;
    // The two radio buttons form one set, opened by win::Group on the first, so one reply to a
    // hail is chosen. They and the folder field are indented to x 18, under the check box at 10.
    d.controls = {
        Group(4, 24, 234, 68, ""),
        Check(ChatDetect, 10, 76, 220, "Enable detection of Vantrel hailing messages"),
        Radio(ChatBeepOnHail, 18, 62, 210, "Notify of a Vantrel hail with beeps", win::Group),
        Radio(ChatStartOnHail, 18, 50, 210, "Start Vantrel immediately to handle the hail"),
        Label(ChatFolderLabel, 18, 40, 210, 8, "Complete path to the Vantrel folder"),
        Entry(ChatFolderField, 18, 28, 214, 260),
        Push(ChatSave, 60, 4, 56, "~Save", win::Default),
        Push(ChatCancel, 126, 4, 56, "~Cancel"),
    };
    return d;
}

// This window sets the font of each control itself, so it uses local lambdas in place of the
// shared helpers, which leave the font empty.
win::DialogTemplate PreviewTemplate() {
    constexpr const char* Font = "8.Helv";
    // Read-only, as these fields display details of a message or totals; the limit differs because
    // a subject may take 2048 characters and the others 80.
    const auto Field = [Font](int id, int x, int y, int cx, int limit) {
        return Make(ControlKind::Entry, id, x, y, cx, 10, {}, win::ReadOnly, Font, limit);
    };
    const auto Text = [Font](int id, int x, int y, int cx, std::string text) {
        return Make(ControlKind::Static, id, x, y, cx, 8, std::move(text), win::None, Font);
    };
    // All buttons are 74 wide and share the column at x 216, which ends at 290, inside the frame's
    // edge at 294. The five message commands are 16 apart, from y 110 down to 46; a wider gap sets
    // off the query and quit buttons below.
    const auto Button = [Font](int id, int x, int y, std::string text) {
        return Make(ControlKind::Button, id, x, y, 74, 14, std::move(text), win::None, Font);
    };
    win::DialogTemplate d;
    d.id = PreviewWindowId;
    d.title = "Courlet Preview";
    d.cx = 296;
    d.cy = 184;
    d.controls = {
        Make(ControlKind::GroupBox, PreviewFrameGroup, 2, 2, 292, 180, {}, win::None, Font),
        Text(PreviewSubjectLabel, 8, 168, 60, "Subject"),
        Field(PreviewSubject, 8, 158, 280, 2048),
        Text(PreviewDateLabel, 8, 146, 60, "Date/Time"),
        Field(PreviewDate, 8, 136, 190, 80),
        Text(PreviewSizeLabel, 204, 146, 60, "Size"),
        Field(PreviewSize, 204, 136, 84, 80),
        Text(PreviewFromLabel, 8, 124, 60, "From"),
        Make(ControlKind::ListBox, PreviewFromList, 8, 40, 202, 84, {},
             win::MultiSelect | win::VScroll | win::HScroll, Font),
        Button(PreviewView, 216, 110, "~View"),
        Button(PreviewDownloadSelected, 216, 94, "D~ownload selected"),
        Button(PreviewDownloadAll, 216, 78, "Do~wnload All"),
        Button(PreviewDeleteSelected, 216, 62, "~Delete selected"),
        Button(PreviewDeleteAll, 216, 46, "D~elete All"),
        Text(PreviewTotalMessagesLabel, 8, 28, 70, "Total messages"),
        Field(PreviewTotalMessages, 8, 18, 70, 80),
        Text(PreviewTotalBytesLabel, 84, 28, 70, "Total bytes"),
        Field(PreviewTotalBytes, 84, 18, 90, 80),
        Button(PreviewQuery, 216, 24, "Q~uery mail"),
        Button(PreviewQuit, 216, 8, "~Quit"),
    };
    return d;
}

win::DialogTemplate BaseNameTemplate() {
    win::DialogTemplate d;
    d.id = BaseNameDialogId;
    d.title = "Select base name for downloaded email file(s)";
    d.cx = 230;
    d.cy = 61;
    // The field takes a base from which several file names can be made, hence the hint about the
    // extension. Both buttons together span x 60 to 170 of 230, leaving 60 on each side.
    d.controls = {
        Group(2, 2, 226, 57, "", BaseNameGroup),
        Make(ControlKind::Static, BaseNameHint, 8, 44, 214, 8,
             "Include full path but do NOT include a file extension", win::None, "8.Helv"),
        Entry(BaseNameField, 8, 28, 214, 260),
        Push(BaseNameOk, 60, 8, 50, "~OK", win::Default),
        Push(BaseNameCancel, 120, 8, 50, "~Cancel"),
    };
    return d;
}

win::DialogTemplate ViewTemplate() {
    win::DialogTemplate d;
    d.id = ViewWindowId;
    d.title = "View mail";
    d.cx = 359;
    d.cy = 161;
    // The text field covers the whole client area, so its 359 by 161 has to change together with
    // cx and cy. No limit is passed, which leaves Make's default of 0.
    d.controls = {
        Make(ControlKind::MultiLine, ViewTextField, 0, 0, 359, 161, {},
             win::ReadOnly | win::WordWrap | win::HScroll | win::VScroll),
    };
    return d;
}

}  // namespace

// A new dialog needs a line here besides its id in resources.h and its template function. The
// eight dialogs use the ids 256 to 263; the menu goes through win::RegisterMenu under
// CheckerMenuId.
void RegisterCheckerResources() {
    win::RegisterDialog(CheckerWindowTemplate());
    win::RegisterMenu(CheckerMenuTemplate());
    win::RegisterDialog(AboutTemplate());
    win::RegisterDialog(PopupTemplate());
    win::RegisterDialog(SettingsTemplate());
    win::RegisterDialog(ChatIntegrationTemplate());
    win::RegisterDialog(PreviewTemplate());
    win::RegisterDialog(BaseNameTemplate());
    win::RegisterDialog(ViewTemplate());
}

}  // namespace mailcheck
