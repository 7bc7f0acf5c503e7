// SPDX-License-Identifier: MIT
#pragma once
// The Settings dialog (257).

namespace mailcheck {

// Numbers the controls that SettingsTemplate places. The values have gaps and follow neither the
// declarations nor the layout, so check a new number against the whole list before using it.
constexpr int SetTitle = 1000;
constexpr int SetServer = 1004;
constexpr int SetUser = 1005;
constexpr int SetPassword = 1006;
// "Allow the password without encryption" and the line saying what it risks.
constexpr int SetAllowPlainPassword = 1042;
constexpr int SetPlainPasswordRisk = 1043;
// The startup choices are 1031, 1026 and 1010, so a mode cannot be computed from an id by
// subtraction. The method buttons further down do run in sequence, from 1014 for None to 1018 for
// the wave file.
constexpr int SetDontCheck = 1031;
constexpr int SetCheckOnce = 1026;
constexpr int SetAutocheck = 1010;
constexpr int SetMinimize = 1021;
constexpr int SetAutocheckSeconds = 1008;
constexpr int SetAutocheckSecondsLabel = 1009;
constexpr int SetEveryCheck = 1011;
constexpr int SetOnlyWhenMail = 1012;
constexpr int SetMethodNone = 1014;
constexpr int SetMethodBeep = 1015;
constexpr int SetMethodFlash = 1016;
constexpr int SetMethodPopup = 1017;
constexpr int SetMethodWave = 1018;
constexpr int SetWaveFile = 1022;
constexpr int SetPopupBeep = 1032;
constexpr int SetAutoclose = 1023;
constexpr int SetAutocloseSeconds = 1028;
constexpr int SetAutocloseLabel = 1029;
constexpr int SetStartProgram = 1030;
constexpr int SetMailProgram = 1024;
constexpr int SetMailProgramArgs = 1039;
constexpr int SetStartPreview = 1034;
constexpr int SetMaxLines = 1036;
constexpr int SetQueryOnPreview = 1037;
constexpr int SetFloatToTop = 1038;
constexpr int SetSave = 1019;
constexpr int SetCancel = 1020;

}  // namespace mailcheck
