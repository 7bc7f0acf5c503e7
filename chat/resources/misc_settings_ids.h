// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the "Misc. Settings" dialog (263).
// The build also writes them for the Python tests (chat_ids.py).

namespace chat {

// Numbers the controls of the miscellaneous settings dialog, whose template places every one of
// them. The numbers follow neither the screen nor an unbroken sequence.
constexpr int MiscMonitorInterval = 1000;
// 1001, 1003, 1010, 1011 and 1029 to 1032 are not assigned in this list.
constexpr int MiscUnhideWhenHailed = 1002;
constexpr int MiscStartMinimized = 1004;
constexpr int MiscAutoSyncPorts = 1005;
constexpr int MiscSave = 1006;
constexpr int MiscCancel = 1007;
constexpr int MiscDownloadDir = 1008;
constexpr int MiscUploadDir = 1009;
constexpr int MiscUseMachineIp = 1012;
constexpr int MiscStartPhrases = 1013;
// The twelve beep options run from here to 1025 without a gap.
constexpr int MiscBeepIncomingFile = 1014;
constexpr int MiscBeepConnected = 1015;
constexpr int MiscBeepWakeUp = 1016;
constexpr int MiscBeepEcho = 1017;
constexpr int MiscBeepSendFile = 1018;
constexpr int MiscBeepSendHail = 1019;
constexpr int MiscBeepHailReceived = 1020;
constexpr int MiscBeepFileReceived = 1021;
constexpr int MiscBeepFileNotReceived = 1022;
constexpr int MiscBeepTransferRejected = 1023;
constexpr int MiscBeepFileSent = 1024;
constexpr int MiscBeepFileNotSent = 1025;
// The three default ports are in the order of the dialog's R, T and F fields.
constexpr int MiscResetReceivePort = 1026;
constexpr int MiscResetTransmitPort = 1027;
constexpr int MiscResetFilePort = 1028;
constexpr int MiscPromptOnDrop = 1033;
constexpr int MiscPromptOnClose = 1034;
constexpr int MiscShowElapsedTime = 1035;
constexpr int MiscNotifyQuilletHails = 1036;
constexpr int MiscDirectHailNetwork = 1037;
// Internet and Network are the two choices of one radio group, but their ids are not adjacent:
// MiscDirectHailEnabled lies between them.
constexpr int MiscDirectHailEnabled = 1038;
constexpr int MiscDirectHailInternet = 1039;
constexpr int MiscDirectHailPort = 1040;
constexpr int MiscDirectHailPortLabel = 1041;

}  // namespace chat
