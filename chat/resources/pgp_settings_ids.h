// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the "PGP support settings" dialog (272).
// The build also writes them for the Python tests (chat_ids.py).

namespace chat {

constexpr int PgpSave = 1000;
constexpr int PgpCancel = 1001;
constexpr int PgpEnable = 1002;
constexpr int PgpProgramPath = 1003;
constexpr int PgpPassword = 1004;
constexpr int PgpUser = 1005;
constexpr int PgpShowSessionsBox = 1006;
constexpr int PgpProgramLabel = 1007;
constexpr int PgpPasswordLabel = 1008;
constexpr int PgpUserLabel = 1009;
constexpr int PgpDosVersion = 1010;

}  // namespace chat
