// SPDX-License-Identifier: MIT
// The main window procedure: initialisation (which also carries out the
// start-up options), menu enabling, minimise/restore, close and destruction.

#include "chat/shell/main_window.h"

#include "chat/addons/phrase_window.h"
#include "chat/direct_hail/direct_hail_window.h"
#include "chat/mail_hail/mail_hail_window.h"
#include "chat/mail_hail/monitor_window.h"
#include "chat/resources/resources.h"
#include "chat/session/connection.h"
#include "chat/session/receiver.h"
#include "chat/shell/help_window.h"
#include "chat/shell/main_commands.h"
#include "chat/state/connection_state.h"
#include "chat/state/hail_state.h"
#include "chat/state/local_address.h"
#include "chat/state/settings.h"
#include "chat/state/startup_options.h"
#include "chat/state/status_text.h"
#include "chat/state/transfer_state.h"
#include "chat/transfer/drag_and_drop.h"
#include "chat/transfer/negotiation.h"
#include "chat/transfer/text_fields.h"
#include "chat/window/remote_area.h"
#include "chat/window/text_area_colors.h"
#include "shared/dialog_frame.h"
#include "shared/message_boxes.h"
#include "shared/placement.h"

namespace chat {
namespace {

// The limit given to the local entry in Initialize; the remote area has its own, RemoteAreaLimit.
constexpr int LocalTextLimit = 4000;

// An empty font setting leaves the control with the font it already has. Colours are applied after
// the fonts, whether or not a font is set.
void ApplyFontsAndColors(win::Hwnd dialog) {
    const std::string localFont = Settings.LocalFont.Get();
    const std::string remoteFont = Settings.RemoteFont.Get();
    if (!localFont.empty()) win::SetFontName(win::Control(dialog, LocalEntry), localFont);
    if (!remoteFont.empty()) win::SetFontName(win::Control(dialog, RemoteArea), remoteFont);

    ShowTextAreaColors(dialog);
}

// Carries out the start-up options in their fixed order.
void ApplyStartupOptions(win::Hwnd dialog) {
    // The options change Settings in memory before the title and status are shown. Connecting to a
    // hailer starts directly, while listening, monitoring and the manual connect dialog are queued
    // as commands.
    const StartupOptions& options = CurrentStartupOptions();
    if (Settings.DirectHailEnabled != 0) StartDirectHailListener();
    if (options.ForceDialUpAddress || options.ConnectToHailer) Settings.UseMachineIp = 0;
    // Comes after the dial-up test, so it wins when both kinds of option are given.
    if (options.ForceNetworkAddress) Settings.UseMachineIp = 1;
    ShowTitle();
    ShowStatus(StatusKind::Normal);
    if (options.ConnectToHailer) StartConnectFromHail();
    // Queued in this order, they run once the frame is on the screen, so a
    // dialog they open has its main window behind it.
    if (options.ListenAtStart) win::PostCommand(dialog, ListenButton);
    // Runs as a press of the button, so MonitorButtonCommand finds MonitorOffText, set in
    // Initialize, and starts the monitor.
    if (options.MonitorAtStart) win::PostCommand(dialog, MonitorButton);
    if (options.ManualConnectAtStart) win::PostCommand(dialog, CmdManualConnect);
}

// The order matters: settings are loaded before anything reads them, the controls are prepared
// before the window handles are published, and the start-up options come last because they use all
// of it.
void Initialize(win::Hwnd dialog) {
    const win::Hwnd frame = win::FrameOf(dialog);
    DirectHailActive = 0;
    MonitorStop = 1;

    LoadSettings();
    BuildTitle();
    SetRunningHailListenLevel(RunningHailListenLevel);

    // The stored place may lie outside the present screen, so it is fitted before use.
    win::SetWindowPos(frame, win::FitOnScreen({Settings.MainWindowX, Settings.MainWindowY,
                                               Settings.MainWindowWidth, Settings.MainWindowHeight}));
    // The flag is set from StartMinimized just when the phrase window opens at start-up. The
    // exchange on the next line reads it and puts it back to 0, so a later opening does not find
    // it set.
    PhraseStartsMinimized = Settings.StartPhrasesAtStartup != 0 ? Settings.StartMinimized.load() : 0;
    if (Settings.StartPhrasesAtStartup != 0) OpenPhraseWindow(PhraseStartsMinimized.exchange(0) != 0);

    ApplyFontsAndColors(dialog);
    win::MleSetTextLimit(dialog, RemoteArea, RemoteAreaLimit);
    win::MleSetTextLimit(dialog, LocalEntry, LocalTextLimit);
    LoadPopupMenus(dialog);
    win::SubclassControl(dialog, RemoteArea);
    win::SubclassControl(dialog, LocalEntry);
    // The two buttons' texts are state that commands compare with; they
    // start without the mnemonic marks of the template.
    win::SetItemText(dialog, ListenButton, ListenOffText);
    win::SetItemText(dialog, MonitorButton, MonitorOffText);

    // Code elsewhere takes NoWindow to mean that there is no main window. The handles are
    // therefore set after the controls are ready, yet before a start-up option can begin a
    // connection.
    MainFrame = frame;
    MainDialog = dialog;
    // The handler and the transfer hooks are in place before ApplyStartupOptions, which may start
    // a connection that needs them.
    SetPartnerInformationHandler(ShowPartnerInformationInABox);
    InstallTransferHooks();
    InstallDragAndDrop(dialog);
    ApplyStartupOptions(dialog);
}

bool ListenButtonReads(const char* text) { return ListenButtonText() == text; }

// Runs each time the File menu opens and derives the items from the current flags, so code that
// changes a flag need not update the menu. While connected, a running transfer or an offer
// awaiting a decision blocks sending another file.
void InitFileMenu(win::Hwnd frame) {
    if (Connected == 0) {
        win::EnableMenuItem(frame, CmdRemoteInfo, false);
        win::EnableMenuItem(frame, CmdSendFile, false);
        win::EnableMenuItem(frame, CmdAbortTransfer, false);
    } else {
        win::EnableMenuItem(frame, CmdRemoteInfo, true);
        if (TransferBusy != 0) {
            win::EnableMenuItem(frame, CmdSendFile, false);
            win::EnableMenuItem(frame, CmdAbortTransfer, true);
        } else if (AwaitingDecision != 0) {
            win::EnableMenuItem(frame, CmdSendFile, false);
        } else {
            win::EnableMenuItem(frame, CmdSendFile, true);
            win::EnableMenuItem(frame, CmdAbortTransfer, false);
        }
    }
    // Listen and Disconnect are opposites: exactly one of them is enabled.
    const bool idle = ListenButtonReads(ListenOffText);
    win::EnableMenuItem(frame, CmdDisconnect, !idle);
    win::EnableMenuItem(frame, CmdListen, idle);
    // Manual connect stays available while listening, as its dialog stops the listening itself.
    // With "Listen ON", for example, Disconnect and Manual connect are enabled, Listen and Wake up
    // disabled.
    const bool connected = ListenButtonReads(ConnectedText);
    win::EnableMenuItem(frame, CmdManualConnect, !connected);
    win::EnableMenuItem(frame, CmdWakeUp, connected);
}

// The check marks are read from the controls each time the Edit menu opens, so they are right even
// if the wrapping was changed without ToggleWrap.
void InitEditMenu(win::Hwnd frame, win::Hwnd dialog) {
    win::CheckMenuItem(frame, CmdWrapRemote, win::MleWrap(dialog, RemoteArea));
    win::CheckMenuItem(frame, CmdWrapLocal, win::MleWrap(dialog, LocalEntry));
}

// CmdExit arrives here too, through a posted close. With PromptOnClose at 0 no question is asked;
// a refused question leaves the program running.
void Close() {
    if (Settings.PromptOnClose != 0 &&
        !ConfirmBox(MainDialog, "Are you sure?",
                    "Press OK to finish closing the program or Cancel to abort the operation.")) {
        return;
    }
    win::PostQuit(0);
}

// Three stages in a fixed order: collect places and colours while the windows still exist, save
// them, then stop the running work. The handles are cleared last.
void Destroy(win::Hwnd dialog) {
    CloseHelpWindow();
    const win::Hwnd frame = win::FrameOf(dialog);
    // A minimised frame has no place worth keeping, so the values from before stay.
    if (!win::IsMinimized(frame)) {
        const win::Rect r = win::WindowPos(frame);
        Settings.MainWindowX = r.x;
        Settings.MainWindowY = r.y;
        Settings.MainWindowWidth = r.cx;
        Settings.MainWindowHeight = r.cy;
    }
    // One copy of the handle is used for the tests and the reads. The phrase window may be closed
    // or minimised, and then its stored place is kept.
    const win::Hwnd phrases = PhraseWindow;
    if (phrases != win::NoWindow && win::IsWindow(phrases) && !win::IsMinimized(phrases)) {
        const win::Rect r = win::WindowPos(phrases);
        Settings.PhraseWindowX = r.x;
        Settings.PhraseWindowY = r.y;
        Settings.PhraseWindowWidth = r.cx;
        Settings.PhraseWindowHeight = r.cy;
    }
    if (phrases != win::NoWindow) win::DestroyWindow(phrases);  // its place is stored above
    // The colours are taken from the live controls and must be in Settings before SaveSettings
    // below.
    RememberTextAreaColors(dialog, LocalEntry);
    RememberTextAreaColors(dialog, RemoteArea);
    SaveSettings();

    EndMailMonitor();
    StopMailHails();
    Settings.DirectHailEnabled = 0;  // in memory only: the save above keeps the stored value
    StopDirectHails();
    StopTransfers();
    StopSession();
    win::EnableItem(dialog, MonitorButton, false);
    // From here on, code that tests the handles against NoWindow leaves the window alone.
    MainDialog = win::NoWindow;
    MainFrame = win::NoWindow;
}

std::intptr_t MainWindowProc(win::Hwnd dialog, const win::Message& m) {
    const win::Hwnd frame = win::FrameOf(dialog);
    switch (m.msg) {
        case win::Msg::InitDialog:
            // The shared frame handling runs before Initialize at the start and after Destroy at
            // the end, so the program's own steps lie between the two.
            DialogFrameHelper(frame, dialog, m);
            Initialize(dialog);
            return 0;
        case win::Msg::Command:
            MainCommand(dialog, static_cast<int>(m.p1));
            return 0;
        case win::Msg::Timer:
            // Other timers are ignored. ElapsedTick supplies the new status text on each tick.
            if (m.p1 == ElapsedTimerId) PutStatus(ElapsedTick());
            return 0;
        case win::Msg::Close:
            Close();
            return 0;
        case win::Msg::InitMenu:
            if (m.p1 == FileMenu) InitFileMenu(frame);
            if (m.p1 == EditMenu) InitEditMenu(frame, dialog);
            return 0;
        case win::Msg::Minimize:
            // The phrase window follows the main window: hidden when it is minimised, restored and
            // activated when it comes back. Without a phrase window nothing happens.
            if (PhraseWindow != win::NoWindow) win::ShowWindow(PhraseWindow, false);
            return 0;
        case win::Msg::Restore:
            if (PhraseWindow != win::NoWindow) {
                win::RestoreWindow(PhraseWindow);
                win::ActivateWindow(PhraseWindow);
            }
            return 0;
        case win::Msg::Char:
        case win::Msg::ContextMenu:
        case win::Msg::PresParamChanged:
            return TextFieldInput(dialog, m);
        case win::Msg::Destroy:
            Destroy(dialog);
            DialogFrameHelper(frame, dialog, m);
            return 0;
        default:
            return DialogFrameHelper(frame, dialog, m);
    }
}

}  // namespace

win::Hwnd CreateMainWindow() {
    constexpr std::uint32_t flags = win::FrameTitleBar | win::FrameSysMenu | win::FrameMenu |
                                    win::FrameMinButton | win::FrameMaxButton | win::FrameTaskList |
                                    win::FrameAccelTable | win::FrameSizeBorder;
    const win::Hwnd frame =
        OpenFrameDialog(win::Desktop, MainWindowId, MainWindowProc, "Vantrel", flags, nullptr);
    if (frame == win::NoWindow) return win::NoWindow;
    // Read after the frame has been opened, because the settings are loaded by Initialize while
    // the dialog starts. Before that, StartMinimized would not hold the stored value.
    if (Settings.StartMinimized != 0) win::MinimizeWindow(frame);
    return frame;
}

}  // namespace chat
