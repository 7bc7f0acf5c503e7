// SPDX-License-Identifier: MIT
#pragma once
// The chat program's one settings record. It is stored in the profile under
// the application "Quillet": a 240-byte block "WINPOS" of 60 little-endian
// signed 32-bit words, plus sixteen strings and the key "POPPLAIN". Every field may be read and
// written from any thread (atomic words, lock-guarded texts).

#include <atomic>
#include <cstdint>
#include <string>

#include "shared/shared_text.h"

namespace chat {

using SettingWord = std::atomic<std::int32_t>;

struct SettingsRecord {
    // The block, in stored order (byte offset = 4 x position). Stored on disk:
    // never reorder.
    SettingWord MainWindowX{50};             // 0
    SettingWord MainWindowY{50};             // 4
    SettingWord MainWindowWidth{550};        // 8
    SettingWord MainWindowHeight{350};       // 12
    SettingWord ReceivePort{6667};           // 16
    SettingWord TransmitPort{6667};          // 20
    SettingWord MonitorIntervalSeconds{10};  // 24
    SettingWord HailListenLevel{3};          // 28
    SettingWord FilePort{21};                // 32
    SettingWord UseMachineIp{0};             // 36
    SettingWord PhraseWindowX{80};           // 40
    SettingWord PhraseWindowY{70};           // 44
    SettingWord PhraseWindowWidth{400};      // 48
    SettingWord PhraseWindowHeight{400};     // 52
    SettingWord StartPhrasesAtStartup{0};    // 56
    SettingWord BeepIncomingFile{1};         // 60
    SettingWord BeepConnected{1};            // 64
    SettingWord BeepWakeUp{1};               // 68
    SettingWord BeepEcho{1};                 // 72
    SettingWord BeepSendFile{1};             // 76
    SettingWord BeepSendHail{1};             // 80
    SettingWord BeepHailReceived{1};         // 84
    SettingWord BeepFileReceivedOk{1};       // 88
    SettingWord BeepFileReceivedFailed{1};   // 92
    SettingWord BeepTransferRejected{1};     // 96
    SettingWord LocalBackColor{-1};          // 100
    SettingWord LocalForeColor{-1};          // 104
    SettingWord RemoteBackColor{-1};         // 108
    SettingWord RemoteForeColor{-1};         // 112
    SettingWord BeepFileSentOk{1};           // 116
    SettingWord BeepFileSentFailed{1};       // 120
    SettingWord UnhideWhenHailed{-1};        // 124
    SettingWord StartMinimized{0};           // 128
    SettingWord AutoSyncPortsFromHail{1};    // 132
    SettingWord Reserved136{1};              // 136, never read
    SettingWord ResetReceivePort{6667};      // 140
    SettingWord ResetTransmitPort{6667};     // 144
    SettingWord ResetFilePort{21};           // 148
    SettingWord UseSystemSendmail{0};        // 152
    SettingWord PromptOnDrop{1};             // 156
    SettingWord PromptOnClose{1};            // 160
    SettingWord IgnoreQuilletHails{0};       // 164
    SettingWord ShowElapsedTime{0};          // 168
    SettingWord MonitorMode{0};              // 172
    SettingWord DirectHailEnabled{0};        // 176
    SettingWord DirectHailPort{8893};        // 180
    SettingWord PgpEnabled{0};               // 184
    SettingWord PgpShowSessions{0};          // 188
    SettingWord PgpUseDosVersion{0};         // 192
    SettingWord Reserved[11]{};              // 196..239, zero in a new record

    // Strings (buffer sizes include the terminator of the stored form).
    SharedText PopServer{260};       // "MAILSERVER"
    SharedText PopAddress{260};      // "USERNAME"
    SharedText PopPassword{260};     // "MPW", kept protected
    SharedText SmtpServer{260};      // "MAILSERVER2"
    SharedText SmtpAddress{260};     // "USERNAME2"
    SharedText SmtpPassword{260};    // "MPW2", kept protected
    SharedText Nickname{260};        // "NICKNAME"
    SharedText ReplyToName{260};     // "RTNAME"
    SharedText ReplyToAddress{260};  // "RTEMA"
    SharedText DownloadDir{260};     // "DEFDLDIR"
    SharedText UploadDir{260};       // "DEFULDIR"
    SharedText LocalFont{96};        // "ENTRY1FONT"
    SharedText RemoteFont{96};       // "ENTRY2FONT"
    SharedText PgpProgram{260};      // "PEXEFILE"
    SharedText PgpPassPhrase{260};   // "PPASSWORD", kept protected
    SharedText PgpUserId{260};       // "PUSERID"

    // Outside the block, under a key of its own (the block's layout stays as
    // stored files have it): "POPPLAIN" = "1" when the user allowed the POP3
    // password to go without encryption; absent or anything else: not allowed.
    SettingWord AllowPlainPopPassword{0};
};

static_assert(sizeof(SettingWord) == 4, "one stored word per field");

inline SettingsRecord Settings;

// Profile file name ("VANTREL.INI" unless "-NI" names another); at most 1023 characters.
// A name without a folder is in the current directory.
inline constexpr const char* DefaultProfileFileName = "VANTREL.INI";
inline SharedText ProfileFileName{1024};  // set to DefaultProfileFileName before main runs

// Fills the whole record from the profile "ProfileFileName", or with the
// defaults. The profile stays open from the first successful open on. Once
// the program runs with its own HailListenLevel (SetRunningHailListenLevel),
// a load keeps that level instead of the stored one: the account dialog and
// the mail monitor load the settings while the program runs, and a fresh
// record's 3 must not come back then.
void LoadSettings();
// The HailListenLevel the program runs with (2 once the main window has
// started): set in the record and kept there by every later load.
inline constexpr std::int32_t RunningHailListenLevel = 2;
void SetRunningHailListenLevel(std::int32_t level);
// Loads take the stored level again (tests, like a fresh process).
void ForgetRunningHailListenLevel();
// Writes the whole record to the profile (opening it now when that failed
// before); when it cannot be opened the settings stay in memory only.
void SaveSettings();
// Forgets the open profile, so that the next load or save opens
// ProfileFileName again (tests; the program keeps its profile open).
void CloseSettingsProfile();

}  // namespace chat
