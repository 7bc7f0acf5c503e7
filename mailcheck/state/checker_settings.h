// SPDX-License-Identifier: MIT
#pragma once
// The mail checker's settings record: a 120-byte block of 30 little-endian
// signed 32-bit words ("Courlet"/"WINPOS", 21 used, the rest reserved and
// written back as read), eight strings and the key "PLAINPASSWORD"
// (application "COURLET"), kept in the profile "COURLET.INI" in the current
// directory.
//
// One record for the whole program, behind a lock: every reader takes a copy
// (CurrentCheckerSettings), every writer a change under the lock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mailcheck {

// Stored in the profile: never renumber.
enum StartupMode : std::int32_t { DontCheck = 0, CheckOnce = 1, Autocheck = 2 };
enum NotifyWhen : std::int32_t { EveryCheck = 0, OnlyWhenMail = 1 };
enum NotifyMethod : std::int32_t {
    NotifyNone = 0,
    NotifyBeep = 1,
    NotifyFlash = 2,
    PopupDialog = 3,
    PlayWaveFile = 4
};
enum HailAction : std::int32_t { BeepOnHail = 0, StartChatProgram = 1 };

inline constexpr std::size_t CheckerBlockSize = 120;
inline constexpr std::size_t CheckerUsedWords = 21;
inline constexpr std::size_t CheckerTextLimit = 259;  // characters of each string

struct CheckerSettings {
    std::int32_t WindowX = 50;
    std::int32_t WindowY = 50;
    std::int32_t WindowWidth = 300;
    std::int32_t WindowHeight = 85;
    std::int32_t AutocheckSeconds = 60;
    std::int32_t StartupMode = DontCheck;
    std::int32_t MinimizeAtStartup = 0;
    std::int32_t NotifyWhen = OnlyWhenMail;
    std::int32_t NotifyMethod = NotifyBeep;
    std::int32_t PopupAutoclose = 0;
    std::int32_t PopupAutocloseSeconds = 6;
    std::int32_t PopupSuspended = 0;
    std::int32_t SuspendMinutes = 10;
    std::int32_t PopupBeep = 0;
    std::int32_t StartProgramOnNotify = 0;
    std::int32_t StartPreviewOnNotify = 0;
    std::int32_t MaxLinesToDownload = 50;
    std::int32_t QueryOnPreviewOpen = 1;
    std::int32_t FloatToTop = 0;
    std::int32_t HailDetection = 0;
    std::int32_t HailAction = BeepOnHail;
    // Bytes 84..119 as read; zero in a new block.
    std::array<std::uint8_t, CheckerBlockSize - CheckerUsedWords * 4> Reserved{};

    std::string MailServer;  // "host" or "host:port"
    std::string UserName;
    std::string Password;
    std::string WaveFile;
    std::string MailProgram;
    std::string MailProgramArgs;
    std::string DownloadBaseName;
    std::string ChatFolder;

    // Outside the block (its reserved bytes are written back as read), under
    // the key "PLAINPASSWORD" of "COURLET": "1" when the user allowed the
    // password to go to the server without encryption.
    bool AllowPlainTextPassword = false;

    // Server, user name and password are all set: only then is the server contacted.
    bool Complete() const { return !MailServer.empty() && !UserName.empty() && !Password.empty(); }
    bool operator==(const CheckerSettings&) const = default;
};

// The block's bytes; and the fields read back from exactly 120 bytes (false
// and nothing changed for any other size).
std::string EncodeCheckerBlock(const CheckerSettings& s);
bool DecodeCheckerBlock(std::string_view bytes, CheckerSettings& s);

// The popup closes itself after the stored seconds kept within 1..60 (the
// settings dialog's range): a damaged block cannot overflow the time.
inline constexpr int MinPopupAutocloseSeconds = 1;
inline constexpr int MaxPopupAutocloseSeconds = 60;
int PopupAutocloseMs(const CheckerSettings& s);

// ---------------------------------------------------------------- the stored record

inline constexpr const char* CheckerProfileName = "COURLET.INI";
// The profile file used by the next load; "COURLET.INI" unless a test says otherwise.
void SetCheckerProfileName(std::string name);

// Reads the record from the profile. Only a block of exactly 120 bytes counts:
// otherwise (no profile, no block, another size) every field takes its
// default and all eight strings are empty. A password stored in plain text
// (by an earlier version) is used, and sealed by the next save.
CheckerSettings LoadCheckerSettings();
// Writes the record; the password only in sealed form. False when the
// profile could not be written (the record stays in memory).
bool SaveCheckerSettings();

CheckerSettings CurrentCheckerSettings();
void ChangeCheckerSettings(const std::function<void(CheckerSettings&)>& change);

}  // namespace mailcheck
