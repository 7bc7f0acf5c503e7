// SPDX-License-Identifier: MIT
// The Settings dialog (257), the chat integration dialog (263) and the About
// box (258). The settings change when the user saves, with one exception:
// "Autoclose in :" takes effect in memory at once, and Cancel keeps it.

#include <algorithm>
#include <array>

#include "mailcheck/resources/resources.h"
#include "mailcheck/shell/checker_window.h"
#include "shared/dialog_frame.h"
#include "shared/dialog_style.h"
#include "shared/placement.h"

namespace mailcheck {
namespace {

// Shows the checker settings in dialogs and writes back what the user chose. The Settings dialog
// reloads the profile when it opens, and the chat dialog starts from the values in memory; both
// collect their controls on Save, change the settings in one step and then save the profile. A
// radio group is an array in which the position of a button is the stored value, so reordering one
// changes the meaning of saved settings. Clicks are handled here to keep one button per group
// checked and to grey controls that do not apply.
constexpr std::array StartupRadios = {SetDontCheck, SetCheckOnce, SetAutocheck};  // index = StartupMode
constexpr std::array WhenRadios = {SetEveryCheck, SetOnlyWhenMail};               // index = NotifyWhen
// EnableForMethod is given these positions and compares them with PopupDialog and PlayWaveFile, so
// the order must match those values.
constexpr std::array MethodRadios = {SetMethodNone, SetMethodBeep, SetMethodFlash, SetMethodPopup,
                                     SetMethodWave};  // index = NotifyMethod

// Gives -1 for an id outside the set, which is how SettingsClicked finds the group of a button.
// SetMethodFlash in MethodRadios gives 2.
template <std::size_t N>
int IndexIn(const std::array<int, N>& set, int id) {
    const auto it = std::find(set.begin(), set.end(), id);
    return it == set.end() ? -1 : static_cast<int>(it - set.begin());
}

// Sets every member and not only the new one, so the group is right whatever was checked before.
template <std::size_t N>
void CheckOnly(win::Hwnd dialog, const std::array<int, N>& set, int id) {
    for (int member : set) win::SetCheck(dialog, member, member == id ? 1 : 0);
}

// The checked button's index in its set; -1 when none is checked.
template <std::size_t N>
int CheckedIndex(win::Hwnd dialog, const std::array<int, N>& set) {
    // The first checked button wins if more than one is on.
    for (std::size_t i = 0; i < N; ++i)
        if (win::Check(dialog, set[i]) != 0) return static_cast<int>(i);
    return -1;
}

// Too small is raised and too large falls back to a minute: 5 gives 15, 100000 stays, 100001 gives
// 60.
int ClampedAutocheckSeconds(int seconds) {
    if (seconds > 100000) return 60;
    return std::max(seconds, 15);
}

// Reads the autoclose box, so that box must have its value before this is called. A method other
// than popup or wave file greys all five controls.
void EnableForMethod(win::Hwnd dialog, int method) {
    const bool popup = method == PopupDialog;
    const bool wave = method == PlayWaveFile;
    const bool autoclose = popup && win::Check(dialog, SetAutoclose) != 0;
    win::EnableItem(dialog, SetWaveFile, wave);
    win::EnableItem(dialog, SetAutoclose, popup);
    win::EnableItem(dialog, SetPopupBeep, popup);
    win::EnableItem(dialog, SetAutocloseSeconds, autoclose);
    win::EnableItem(dialog, SetAutocloseLabel, autoclose);
}

void FillSettings(win::Hwnd dialog) {
    // Read from the profile again, so the dialog starts from what was last saved and not from
    // unsaved changes in memory.
    LoadCheckerSettings();
    // Brought into range in memory first, so the spin button below gets a value within its limits.
    ChangeCheckerSettings(
        [](CheckerSettings& s) { s.AutocheckSeconds = ClampedAutocheckSeconds(s.AutocheckSeconds); });
    const CheckerSettings s = CurrentCheckerSettings();
    win::SpinSetLimits(dialog, SetAutocloseSeconds, MinPopupAutocloseSeconds, MaxPopupAutocloseSeconds);
    win::SpinSetValue(dialog, SetAutocloseSeconds, s.PopupAutocloseSeconds);
    win::SpinSetLimits(dialog, SetMaxLines, 1, 50);
    win::SpinSetValue(dialog, SetMaxLines, s.MaxLinesToDownload);
    win::SetItemText(dialog, SetServer, s.MailServer);
    win::SetItemText(dialog, SetUser, s.UserName);
    win::SetItemText(dialog, SetPassword, s.Password);
    win::SetItemText(dialog, SetWaveFile, s.WaveFile);
    win::SetItemText(dialog, SetMailProgram, s.MailProgram);
    win::SetItemText(dialog, SetMailProgramArgs, s.MailProgramArgs);
    win::SpinSetLimits(dialog, SetAutocheckSeconds, 15, 100000);
    win::SpinSetValue(dialog, SetAutocheckSeconds, s.AutocheckSeconds);
    win::SetCheck(dialog, SetFloatToTop, s.FloatToTop != 0);
    win::SetCheck(dialog, SetQueryOnPreview, s.QueryOnPreviewOpen != 0);
    win::SetCheck(dialog, SetStartProgram, s.StartProgramOnNotify != 0);
    win::SetCheck(dialog, SetStartPreview, s.StartPreviewOnNotify != 0);
    win::SetCheck(dialog, SetPopupBeep, s.PopupBeep != 0);
    win::SetCheck(dialog, SetAutoclose, s.PopupAutoclose != 0);
    win::SetCheck(dialog, SetMinimize, s.MinimizeAtStartup != 0);
    win::SetCheck(dialog, SetAllowPlainPassword, s.AllowPlainTextPassword);
    // A stored mode outside the group leaves all its buttons unchecked; SaveSettings then finds -1
    // and keeps the stored value.
    if (s.StartupMode >= 0 && s.StartupMode < static_cast<int>(StartupRadios.size()))
        CheckOnly(dialog, StartupRadios, StartupRadios[s.StartupMode]);
    // Any value other than EveryCheck is shown as "only when mail".
    CheckOnly(dialog, WhenRadios, s.NotifyWhen == EveryCheck ? SetEveryCheck : SetOnlyWhenMail);
    if (s.NotifyMethod >= 0 && s.NotifyMethod < static_cast<int>(MethodRadios.size()))
        CheckOnly(dialog, MethodRadios, MethodRadios[s.NotifyMethod]);
    // Comes last because it looks at the autoclose box set above.
    EnableForMethod(dialog, s.NotifyMethod);
}

// Cuts the text to CheckerTextLimit bytes, so no field hands a longer string to the settings.
std::string FieldText(win::Hwnd dialog, int id) {
    std::string text = win::ItemText(dialog, id);
    if (text.size() > CheckerTextLimit) text.resize(CheckerTextLimit);
    return text;
}

void SaveSettings(win::Hwnd dialog) {
    // An unreadable number counts as 60. The clamp is applied again here, so the stored value does
    // not depend on the spin button's own limits.
    const int seconds = ClampedAutocheckSeconds(win::SpinValue(dialog, SetAutocheckSeconds).value_or(60));
    const int startup = CheckedIndex(dialog, StartupRadios);
    const int when = CheckedIndex(dialog, WhenRadios);
    const int method = CheckedIndex(dialog, MethodRadios);
    const auto checked = [dialog](int id) { return win::Check(dialog, id) != 0 ? 1 : 0; };
    // PopupAutoclose is not among these: SettingsClicked has already put it in memory, and the
    // save below writes it with the rest.
    ChangeCheckerSettings([&](CheckerSettings& s) {
        s.AutocheckSeconds = seconds;
        s.FloatToTop = checked(SetFloatToTop);
        s.QueryOnPreviewOpen = checked(SetQueryOnPreview);
        s.StartProgramOnNotify = checked(SetStartProgram);
        s.StartPreviewOnNotify = checked(SetStartPreview);
        s.PopupBeep = checked(SetPopupBeep);
        s.MinimizeAtStartup = checked(SetMinimize);
        s.AllowPlainTextPassword = checked(SetAllowPlainPassword) != 0;
        // -1 means that no button of the group is checked; the old value then stays.
        if (startup >= 0) s.StartupMode = startup;
        if (when >= 0) s.NotifyWhen = when;
        if (method >= 0) s.NotifyMethod = method;
        s.MailServer = FieldText(dialog, SetServer);
        s.UserName = FieldText(dialog, SetUser);
        s.Password = FieldText(dialog, SetPassword);
        s.WaveFile = FieldText(dialog, SetWaveFile);
        s.MailProgram = FieldText(dialog, SetMailProgram);
        s.MailProgramArgs = FieldText(dialog, SetMailProgramArgs);
        // Falls back to 6 seconds if the field cannot be read, then is held within the limits.
        s.PopupAutocloseSeconds = std::clamp(win::SpinValue(dialog, SetAutocloseSeconds).value_or(6),
                                             MinPopupAutocloseSeconds, MaxPopupAutocloseSeconds);
        s.MaxLinesToDownload = std::clamp(win::SpinValue(dialog, SetMaxLines).value_or(50), 1, 50);
        // Saving the settings also ends a popup suspension.
        s.PopupSuspended = 0;
    });
    SaveCheckerSettings();
    // Read back, so that memory holds what the profile gives at the next start.
    LoadCheckerSettings();
}

void SettingsClicked(win::Hwnd dialog, int id) {
    // Handled apart from the radio buttons, because switching this box off matters as much as
    // switching it on.
    if (id == SetAutoclose) {
        const bool on = win::Check(dialog, SetAutoclose) != 0;
        win::EnableItem(dialog, SetAutocloseSeconds, on);
        win::EnableItem(dialog, SetAutocloseLabel, on);
        ChangeCheckerSettings([on](CheckerSettings& s) { s.PopupAutoclose = on ? 1 : 0; });
        return;
    }
    // A button that is now off changes nothing. Other check boxes pass through as well, since they
    // belong to none of the groups.
    if (win::Check(dialog, id) == 0) return;
    if (IndexIn(StartupRadios, id) >= 0) CheckOnly(dialog, StartupRadios, id);
    if (IndexIn(WhenRadios, id) >= 0) CheckOnly(dialog, WhenRadios, id);
    if (const int method = IndexIn(MethodRadios, id); method >= 0) {
        CheckOnly(dialog, MethodRadios, id);
        // The method chosen decides which fields apply: the wave file needs its name, the popup
        // its beep and autoclose.
        EnableForMethod(dialog, method);
    }
}

std::intptr_t SettingsProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(dialog, dialog, m);
            CenterOnScreen(dialog);
            FillSettings(dialog);
            return 0;
        case win::Msg::Control:
            // p2 says what happened and p1 which control it was; other notifications are ignored.
            if (m.p2 == static_cast<std::intptr_t>(win::Notify::Clicked))
                SettingsClicked(dialog, static_cast<int>(m.p1));
            return 0;
        case win::Msg::Command:
            if (m.p1 == SetSave) {
                SaveSettings(dialog);
                win::PostClose(dialog);
            } else if (m.p1 == SetCancel) {
                win::PostClose(dialog);
            }
            return 0;
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

// The two radio buttons and the folder are switched apart, because the folder matters only when a
// program is to be started.
void EnableChatControls(win::Hwnd dialog, bool radios, bool folder) {
    win::EnableItem(dialog, ChatBeepOnHail, radios);
    win::EnableItem(dialog, ChatStartOnHail, radios);
    win::EnableItem(dialog, ChatFolderField, folder);
    win::EnableItem(dialog, ChatFolderLabel, folder);
}

void ChatClicked(win::Hwnd dialog, int id) {
    const auto on = [dialog](int control) { return win::Check(dialog, control) != 0; };
    switch (id) {
        case ChatDetect:
            if (!on(ChatDetect)) {
                EnableChatControls(dialog, false, false);
            } else {
                win::EnableItem(dialog, ChatBeepOnHail, true);
                win::EnableItem(dialog, ChatStartOnHail, true);
                // With detection switched on again, the folder comes back only if "start" is
                // chosen; with "beep" chosen it stays greyed.
                if (on(ChatStartOnHail)) EnableChatControls(dialog, true, true);
            }
            break;
        case ChatBeepOnHail:
            // The folder follows the opposite of "beep" here and "start" itself in the next case,
            // so a click on either button sets it.
            win::EnableItem(dialog, ChatFolderField, !on(ChatBeepOnHail));
            win::EnableItem(dialog, ChatFolderLabel, !on(ChatBeepOnHail));
            break;
        case ChatStartOnHail:
            win::EnableItem(dialog, ChatFolderField, on(ChatStartOnHail));
            win::EnableItem(dialog, ChatFolderLabel, on(ChatStartOnHail));
            break;
        default:
            break;
    }
}

std::intptr_t ChatIntegrationProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog: {
            DialogFrameHelper(dialog, dialog, m);
            CenterOnScreen(dialog);
            const CheckerSettings s =
                CurrentCheckerSettings();  // as in memory: the profile is not read again
            // If the stored action is neither of the two, both buttons stay unchecked, and Save
            // then leaves the action as it was.
            if (s.HailAction == BeepOnHail) win::SetCheck(dialog, ChatBeepOnHail, 1);
            if (s.HailAction == StartChatProgram) win::SetCheck(dialog, ChatStartOnHail, 1);
            win::SetItemText(dialog, ChatFolderField, s.ChatFolder);
            win::SetCheck(dialog, ChatDetect, s.HailDetection != 0);
            EnableChatControls(dialog, s.HailDetection != 0, s.HailDetection != 0);
            return 0;
        }
        case win::Msg::Control:
            if (m.p2 == static_cast<std::intptr_t>(win::Notify::Clicked))
                ChatClicked(dialog, static_cast<int>(m.p1));
            return 0;
        case win::Msg::Command:
            if (m.p1 == ChatSave) {
                const bool detect = win::Check(dialog, ChatDetect) != 0;
                const bool beep = win::Check(dialog, ChatBeepOnHail) != 0;
                const bool start = win::Check(dialog, ChatStartOnHail) != 0;
                // Read before the settings are changed, as are the buttons above, so the change
                // itself only assigns values.
                const std::string folder = FieldText(dialog, ChatFolderField);
                ChangeCheckerSettings([&](CheckerSettings& s) {
                    s.HailDetection = detect ? 1 : 0;
                    if (beep) s.HailAction = BeepOnHail;
                    // Assigned last, so "start" wins if both buttons read as checked.
                    if (start) s.HailAction = StartChatProgram;
                    s.ChatFolder = folder;
                });
                SaveCheckerSettings();
                win::PostClose(dialog);
            } else if (m.p1 == ChatCancel) {
                win::PostClose(dialog);
            }
            return 0;
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

std::intptr_t AboutProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog:
            DialogFrameHelper(dialog, dialog, m);
            win::SetFontName(win::Control(dialog, AboutName), HeadingFont);
            win::SetItemText(dialog, AboutName, "Courlet");
            CenterOnScreen(dialog);
            return 0;
        case win::Msg::Command:
            if (m.p1 == AboutOk) win::PostClose(dialog);
            // The box stays open while the help page is shown.
            if (m.p1 == AboutHelp) ShowCheckerHelp();
            return 0;
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

}  // namespace

// The result of each dialog is ignored, because its procedure stores the changes itself when Save
// is pressed.
void RunSettingsDialog(win::Hwnd owner) { RunModalDialog(owner, SettingsDialogId, SettingsProc); }
void RunChatIntegrationDialog(win::Hwnd owner) {
    RunModalDialog(owner, ChatIntegrationDialogId, ChatIntegrationProc);
}
void RunAboutBox(win::Hwnd owner) { RunModalDialog(owner, AboutDialogId, AboutProc); }

}  // namespace mailcheck
