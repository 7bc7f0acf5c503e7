// SPDX-License-Identifier: MIT
#pragma once
// The checker window (dialog 256) and its popup menu (11051).
// The build also writes them for the Python tests (courlet_ids.py).

namespace mailcheck {

constexpr int CheckerStatus = 1003;
constexpr int CheckerTitle = 1005;

constexpr int CheckerMenuId = 11051;
constexpr int CmdStartAutocheck = 11052;
constexpr int CmdStopAutocheck = 11053;
constexpr int CmdCheckNow = 11054;
constexpr int CmdMinimizeAtStartup = 11055;
constexpr int CmdMinimizeNow = 11056;
constexpr int CmdQuit = 11057;
constexpr int CmdSettings = 11058;
constexpr int CmdAbout = 11059;
constexpr int CmdStartMailProgram = 11060;
constexpr int CmdPreview = 11061;
constexpr int CmdChatSettings = 11062;
constexpr int CmdHelp = 11063;  // the help page (courlet.html)

constexpr int FloatTimer = 100;
constexpr int FloatTimerMs = 2000;

}  // namespace mailcheck
