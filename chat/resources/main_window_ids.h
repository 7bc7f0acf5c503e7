// SPDX-License-Identifier: MIT
#pragma once
// Ids of the main window (dialog 256): its controls, menus, commands and popup
// menus. The build also writes them for the Python tests (chat_ids.py).

namespace chat {

// Main window controls.
constexpr int RemoteArea = 1000;
constexpr int LocalEntry = 1001;
// Listening has three ids: this button, CmdListen in the menu bar and PopLocalListen in the popup.
// Code that reacts to the action has to know each of them.
constexpr int ListenButton = 1002;
constexpr int EchoButton = 1003;
constexpr int CopyButton = 1004;
constexpr int PasteButton = 1005;
constexpr int MonitorButton = 1006;
constexpr int HailButton = 1007;
constexpr int IncomingFileButton = 1008;
// The highest control id, yet the first control in the window's template. Ids do not follow the
// order on screen.
constexpr int StatusLine = 1009;

// Submenus of the menu bar.
constexpr int FileMenu = 256;
// Submenu ids repeat some dialog ids, such as 257 for AboutDialogId. They are separate sets, so
// the numbers must not be compared across them.
constexpr int EditMenu = 257;
constexpr int ConfigureMenu = 258;
// Lies within the range of the commands, which leave it out: CmdPhrases is 276 and CmdMiscSettings
// is 278. A new command must not take 277.
constexpr int MiscMenu = 277;
constexpr int HelpMenu = 259;

// Commands of the menu bar and accelerators.
constexpr int CmdListen = 260;
constexpr int CmdCopyRemote = 261;
constexpr int CmdPasteLocal = 262;
constexpr int CmdManualConnect = 263;
constexpr int CmdWrapLocal = 264;
constexpr int CmdDownloadDir = 265;
constexpr int CmdPortSettings = 266;
constexpr int CmdAccountSettings = 267;
constexpr int CmdRemoteInfo = 268;
constexpr int CmdHailLog = 269;
constexpr int CmdExit = 270;
constexpr int CmdDisconnect = 271;
constexpr int CmdAbout = 272;
constexpr int CmdCurrentAddress = 273;
constexpr int CmdWrapRemote = 274;
constexpr int CmdSendFile = 275;
constexpr int CmdPhrases = 276;
constexpr int CmdMiscSettings = 278;
constexpr int CmdWakeUp = 279;
constexpr int CmdClearLocal = 280;
constexpr int CmdClearRemote = 281;
constexpr int CmdAbortTransfer = 282;
constexpr int CmdHailingList = 283;
constexpr int CmdUploadDir = 284;
// 285 is not assigned here; the command before this one is 284.
constexpr int CmdHelp = 286;
constexpr int CmdPgpSettings = 287;

// Popup menus and their items.
constexpr int RemotePopupMenu = 22251;
// Popup items have ids of their own, apart from the menu bar's commands: word wrap of the remote
// area is 22252 here and CmdWrapRemote, 274, in the bar.
constexpr int PopRemoteWrap = 22252;
constexpr int PopRemoteCopy = 22253;
constexpr int PopRemoteClear = 22254;
constexpr int PopRemotePhrases = 22255;
constexpr int PopRemoteFont = 22256;
constexpr int PopRemoteBackColor = 22257;
constexpr int PopRemoteForeColor = 22258;
constexpr int LocalPopupMenu = 23351;
// The items run on without a gap from the menu's own id, from 23352 to 23367.
constexpr int PopLocalSendFile = 23352;
constexpr int PopLocalAbort = 23353;
constexpr int PopLocalDisconnect = 23354;
constexpr int PopLocalListen = 23355;
constexpr int PopLocalManualConnect = 23356;
constexpr int PopLocalWakeUp = 23357;
constexpr int PopLocalDownloadDir = 23358;
constexpr int PopLocalUploadDir = 23359;
constexpr int PopLocalWrap = 23360;
constexpr int PopLocalPaste = 23361;
constexpr int PopLocalClear = 23362;
constexpr int PopLocalRemoteInfo = 23363;
constexpr int PopLocalCurrentAddress = 23364;
constexpr int PopLocalFont = 23365;
constexpr int PopLocalBackColor = 23366;
constexpr int PopLocalForeColor = 23367;

}  // namespace chat
