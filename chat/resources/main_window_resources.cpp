// SPDX-License-Identifier: MIT
// The main window: dialog 256, its menu bar, accelerators and popup menus.

#include "chat/resources/resources.h"
#include "chat/resources/template_builders.h"

namespace chat {
namespace {

using namespace res;
using win::MenuItem;

// Describes the main window, its menu bar, two popup menus and the keyboard shortcuts, and
// registers them with the window layer. The dialog, the menu bar and the accelerator table all
// carry MainWindowId, so the three belong together under one number. Shortcuts send the same
// command ids as the menu bar, while the popup items have separate ids. The templates give
// starting states only, such as the captions with OFF, the disabled items and the checked wrap
// items. Code that changes the program's state has to update these afterwards.
win::DialogTemplate MainWindowTemplate() {
    win::DialogTemplate d;
    d.id = MainWindowId;
    d.title = "Vantrel";
    d.cx = 340;
    d.cy = 186;
    // The buttons share this font; the two text areas are made without it.
    const std::string helv = "8.Helv";
    // Four rows fill the height of 186 from the bottom up: the status line from 0 to 18, local
    // entry to 60, the buttons to 80 and the remote area to 186. The button widths 62, 40, 58, 40,
    // 40, 60 and 40 add up to the full 340, so widening one means narrowing another or enlarging
    // the window.
    d.controls = {
        Button(StatusLine, 0, 0, 340, 18, "", win::None, helv),
        Make(win::ControlKind::MultiLine, LocalEntry, 0, 18, 340, 42, "",
             win::WordWrap | win::HScroll | win::VScroll),
        Button(ListenButton, 0, 60, 62, 20, "~Listen OFF", win::None, helv),
        Button(EchoButton, 62, 60, 40, 20, "~Echo", win::None, helv),
        Button(IncomingFileButton, 102, 60, 58, 20, "~Incoming file", win::Disabled, helv),
        Button(CopyButton, 160, 60, 40, 20, "~Copy", win::None, helv),
        Button(PasteButton, 200, 60, 40, 20, "~Paste", win::None, helv),
        Button(MonitorButton, 240, 60, 60, 20, "~Monitor OFF", win::None, helv),
        Button(HailButton, 300, 60, 40, 20, "~Hail ", win::None, helv),
        Make(win::ControlKind::MultiLine, RemoteArea, 0, 80, 340, 106, "",
             win::WordWrap | win::HScroll | win::VScroll),
    };
    // The index counts from 0 in the list above: status line, local entry, Listen, Echo, then
    // Incoming file. A control inserted before it shifts the colour to another button unless this
    // number changes too.
    d.controls[4].backColor = 15;  // the incoming-file button starts grey
    return d;
}

// Builds the menu bar as a tree: the outer items are submenus, and their last member holds the
// commands. A command's own list is empty.
win::MenuTemplate MainMenu() {
    win::MenuTemplate m;
    m.id = MainWindowId;
    // The shortcut names in the captions are plain text padded with spaces. The keys themselves
    // come from MainAccelerators, so a changed key must be changed in both places. The two wrap
    // items start checked to match the WordWrap flag that both text areas have in
    // MainWindowTemplate; change one and the other must follow. Sending and aborting a file start
    // disabled.
    m.items = {
        MenuItem{FileMenu,
                 "~File",
                 win::MenuNone,
                 {
                     {CmdSendFile, "~Send file", win::MenuDisabled, {}},
                     {CmdAbortTransfer, "~Abort file transfer", win::MenuDisabled, {}},
                     {CmdListen, "~Listen               Ctrl+T", win::MenuNone, {}},
                     {CmdManualConnect, "~Manual connect   Ctrl+M ", win::MenuNone, {}},
                     {CmdWakeUp, "~Wake up", win::MenuNone, {}},
                     {CmdRemoteInfo, "~Remote party info ...", win::MenuNone, {}},
                     {CmdDownloadDir, "D~ownload directory", win::MenuNone, {}},
                     {CmdUploadDir, "~Upload directory", win::MenuNone, {}},
                     {CmdExit, "~Exit                     Alt+X", win::MenuNone, {}},
                     {CmdDisconnect, "~Disconnect           Ctrl+Q", win::MenuNone, {}},
                     {CmdCurrentAddress, "Current I~P address", win::MenuNone, {}},
                 }},
        MenuItem{EditMenu,
                 "~Edit",
                 win::MenuNone,
                 {
                     {CmdWrapLocal, "WordWrap ~local     Ctrl+L", win::MenuChecked, {}},
                     {CmdWrapRemote, "WordWrap ~remote  Ctrl+R", win::MenuChecked, {}},
                     {CmdCopyRemote, "~Copy remote          Ctrl+C", win::MenuNone, {}},
                     {CmdPasteLocal, "~Paste local             Ctrl+V", win::MenuNone, {}},
                     {CmdClearLocal, "Cl~ear local entry area", win::MenuNone, {}},
                     {CmdClearRemote, "Cle~ar remote entry area", win::MenuNone, {}},
                 }},
        MenuItem{ConfigureMenu,
                 "~Configure",
                 win::MenuNone,
                 {
                     {CmdAccountSettings, "~Internet acct. settings ...", win::MenuNone, {}},
                     {CmdMiscSettings, "~Misc. settings ...", win::MenuNone, {}},
                     {CmdPortSettings, "~Port settings ...", win::MenuNone, {}},
                     {CmdPgpSettings, "PGP settings ...", win::MenuNone, {}},
                 }},
        MenuItem{MiscMenu,
                 "~Misc.",
                 win::MenuNone,
                 {
                     {CmdHailingList, "H~ailing list", win::MenuNone, {}},
                     {CmdHailLog, "Hail ~log", win::MenuNone, {}},
                     {CmdPhrases, "Phra~ses", win::MenuNone, {}},
                 }},
        MenuItem{HelpMenu,
                 "~Help",
                 win::MenuNone,
                 {
                     {CmdAbout, "~About Vantrel ...", win::MenuNone, {}},
                     {CmdHelp, "~Vantrel Help", win::MenuNone, {}},
                 }},
    };
    return m;
}

win::MenuTemplate RemotePopup() {
    win::MenuTemplate m;
    m.id = RemotePopupMenu;
    // The separator has id 0 and no text, since it is not a command. Word wrap starts without a
    // check mark here, unlike its counterpart in the menu bar.
    m.items = {
        {PopRemoteWrap, "Wo~rdwrap", win::MenuNone, {}},
        {PopRemoteCopy, "C~opy", win::MenuNone, {}},
        {PopRemoteClear, "~Clear", win::MenuNone, {}},
        {PopRemotePhrases, "~Phrases", win::MenuNone, {}},
        {0, "", win::MenuSeparator, {}},
        {PopRemoteFont, "~Font ...", win::MenuNone, {}},
        {PopRemoteBackColor, "~Background colour ...", win::MenuNone, {}},
        {PopRemoteForeColor, "~Text colour ...", win::MenuNone, {}},
    };
    return m;
}

win::MenuTemplate LocalPopup() {
    win::MenuTemplate m;
    m.id = LocalPopupMenu;
    // Sending and aborting a file carry no disabled flag here, although the same actions start
    // disabled in the menu bar. Code that disables them has to address these ids as well as the
    // bar's.
    m.items = {
        {PopLocalSendFile, "~Send file", win::MenuNone, {}},
        {PopLocalAbort, "~Abort file transfer", win::MenuNone, {}},
        {PopLocalDisconnect, "~Disconnect", win::MenuNone, {}},
        {PopLocalListen, "~Listen", win::MenuNone, {}},
        {PopLocalManualConnect, "~Manual Connect", win::MenuNone, {}},
        {PopLocalWakeUp, "~Wake up", win::MenuNone, {}},
        {PopLocalDownloadDir, "D~ownload dir", win::MenuNone, {}},
        {PopLocalUploadDir, "~Upload dir", win::MenuNone, {}},
        {PopLocalWrap, "Wo~rdwrap", win::MenuNone, {}},
        {PopLocalPaste, "~Paste", win::MenuNone, {}},
        {PopLocalClear, "~Clear", win::MenuNone, {}},
        {PopLocalRemoteInfo, "~Remote party info ...", win::MenuNone, {}},
        {PopLocalCurrentAddress, "Current I~P address", win::MenuNone, {}},
        {0, "", win::MenuSeparator, {}},
        {PopLocalFont, "~Font ...", win::MenuNone, {}},
        {PopLocalBackColor, "~Background colour ...", win::MenuNone, {}},
        {PopLocalForeColor, "~Text colour ...", win::MenuNone, {}},
    };
    return m;
}

win::AccelTemplate MainAccelerators() {
    win::AccelTemplate a;
    a.id = MainWindowId;
    // Each entry joins a modifier and a key to a command of the menu bar, so Ctrl+T and the Listen
    // item both give CmdListen. The entries match the eight shortcuts named in the menu captions.
    a.entries = {
        {win::ModCtrl, 'T', CmdListen},     {win::ModCtrl, 'M', CmdManualConnect},
        {win::ModAlt, 'X', CmdExit},        {win::ModCtrl, 'Q', CmdDisconnect},
        {win::ModCtrl, 'L', CmdWrapLocal},  {win::ModCtrl, 'R', CmdWrapRemote},
        {win::ModCtrl, 'C', CmdCopyRemote}, {win::ModCtrl, 'V', CmdPasteLocal},
    };
    return a;
}

}  // namespace

// Menus and accelerators go through registration calls of their own; a new template has no effect
// until it is added here.
void RegisterMainWindowResources() {
    win::RegisterDialog(MainWindowTemplate());
    win::RegisterMenu(MainMenu());
    win::RegisterMenu(RemotePopup());
    win::RegisterMenu(LocalPopup());
    win::RegisterAccelTable(MainAccelerators());
}

}  // namespace chat
