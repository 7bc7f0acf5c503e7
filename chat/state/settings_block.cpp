// SPDX-License-Identifier: MIT
#include "chat/state/settings_block.h"

#include <iterator>
#include <type_traits>

namespace chat {
namespace {

using WordField = SettingWord SettingsRecord::*;

// The named words in stored order; the reserved words 49..59 follow.
// clang-format off
constexpr WordField NamedWords[] = {
    &SettingsRecord::MainWindowX,            // 0
    &SettingsRecord::MainWindowY,            // 4
    &SettingsRecord::MainWindowWidth,        // 8
    &SettingsRecord::MainWindowHeight,       // 12
    &SettingsRecord::ReceivePort,            // 16
    &SettingsRecord::TransmitPort,           // 20
    &SettingsRecord::MonitorIntervalSeconds, // 24
    &SettingsRecord::HailListenLevel,        // 28
    &SettingsRecord::FilePort,               // 32
    &SettingsRecord::UseMachineIp,           // 36
    &SettingsRecord::PhraseWindowX,          // 40
    &SettingsRecord::PhraseWindowY,          // 44
    &SettingsRecord::PhraseWindowWidth,      // 48
    &SettingsRecord::PhraseWindowHeight,     // 52
    &SettingsRecord::StartPhrasesAtStartup,  // 56
    &SettingsRecord::BeepIncomingFile,       // 60
    &SettingsRecord::BeepConnected,          // 64
    &SettingsRecord::BeepWakeUp,             // 68
    &SettingsRecord::BeepEcho,               // 72
    &SettingsRecord::BeepSendFile,           // 76
    &SettingsRecord::BeepSendHail,           // 80
    &SettingsRecord::BeepHailReceived,       // 84
    &SettingsRecord::BeepFileReceivedOk,     // 88
    &SettingsRecord::BeepFileReceivedFailed, // 92
    &SettingsRecord::BeepTransferRejected,   // 96
    &SettingsRecord::LocalBackColor,         // 100
    &SettingsRecord::LocalForeColor,         // 104
    &SettingsRecord::RemoteBackColor,        // 108
    &SettingsRecord::RemoteForeColor,        // 112
    &SettingsRecord::BeepFileSentOk,         // 116
    &SettingsRecord::BeepFileSentFailed,     // 120
    &SettingsRecord::UnhideWhenHailed,       // 124
    &SettingsRecord::StartMinimized,         // 128
    &SettingsRecord::AutoSyncPortsFromHail,  // 132
    &SettingsRecord::Reserved136,            // 136
    &SettingsRecord::ResetReceivePort,       // 140
    &SettingsRecord::ResetTransmitPort,      // 144
    &SettingsRecord::ResetFilePort,          // 148
    &SettingsRecord::UseSystemSendmail,      // 152
    &SettingsRecord::PromptOnDrop,           // 156
    &SettingsRecord::PromptOnClose,          // 160
    &SettingsRecord::IgnoreQuilletHails,     // 164
    &SettingsRecord::ShowElapsedTime,        // 168
    &SettingsRecord::MonitorMode,            // 172
    &SettingsRecord::DirectHailEnabled,      // 176
    &SettingsRecord::DirectHailPort,         // 180
    &SettingsRecord::PgpEnabled,             // 184
    &SettingsRecord::PgpShowSessions,        // 188
    &SettingsRecord::PgpUseDosVersion,       // 192
};
// clang-format on
constexpr std::size_t NamedWordCount = std::size(NamedWords);
// Taken from the array's declaration, so a resized Reserved changes the sum checked below: 49
// named words + 11 reserved = 60.
constexpr std::size_t ReservedWordCount = std::extent_v<decltype(SettingsRecord::Reserved)>;
// Naming a reserved word means one more table entry and one element less in Reserved. The check
// sees only the total: two swapped table entries still compile and would exchange their values in
// stored profiles.
static_assert(NamedWordCount + ReservedWordCount == SettingsBlockWords, "the block holds exactly 60 words");

// The defaults are the record's own initial values.
const SettingsRecord& FreshRecord() {
    // Built on the first call from the initialisers in settings.h and const from then on, so
    // changes to Settings never reach the defaults.
    static const SettingsRecord fresh;
    return fresh;
}

// The reading twin of SettingsBlockWord for a const record. Word 48 is the last from the table and
// word 50 is Reserved[1]; n must be below 60.
std::int32_t WordOf(const SettingsRecord& record, std::size_t n) {
    return n < NamedWordCount ? (record.*NamedWords[n]).load() : record.Reserved[n - NamedWordCount].load();
}

}  // namespace

// Hands out the live atomic and not a copy, so assigning to the result changes the record. The
// caller keeps n below SettingsBlockWords; the index is not checked here.
SettingWord& SettingsBlockWord(SettingsRecord& record, std::size_t n) {
    return n < NamedWordCount ? record.*NamedWords[n] : record.Reserved[n - NamedWordCount];
}

// Words are loaded one at a time: a thread writing meanwhile can leave old and new words side by
// side in the block, but never a torn word.
SettingsBlock EncodeSettingsBlock(SettingsRecord& record) {
    SettingsBlock block{};
    for (std::size_t n = 0; n < SettingsBlockWords; ++n) {
        // Unsigned, so that the shifts work on the plain bit pattern: -1 becomes 0xFFFFFFFF and is
        // stored as four FF bytes.
        const auto value = static_cast<std::uint32_t>(WordOf(record, n));
        // Shifting puts the low byte first whatever the host's byte order: 6667 (0x1A0B) is stored
        // as 0B 1A 00 00.
        for (std::size_t byte = 0; byte < 4; ++byte)
            block[4 * n + byte] = static_cast<std::uint8_t>(value >> (8 * byte));
    }
    return block;
}

// Takes the values as they stand, with no range check, and leaves the strings and
// AllowPlainPopPassword to LoadRecord. The array type fixes the size, so the caller compares the
// stored length before copying into it.
void DecodeSettingsBlock(const SettingsBlock& block, SettingsRecord& record) {
    for (std::size_t n = 0; n < SettingsBlockWords; ++n) {
        std::uint32_t value = 0;
        // Each byte is widened before the shift; as a promoted int, a top byte of 80 or more (hex)
        // would reach the sign bit. 0B 1A 00 00 gives 0x0B + 0x1A00 = 6667.
        for (std::size_t byte = 0; byte < 4; ++byte)
            value |= std::uint32_t{block[4 * n + byte]} << (8 * byte);
        SettingsBlockWord(record, n) = static_cast<std::int32_t>(value);
    }
}

// Touches block words only; ApplyDefaults in settings.cpp clears the strings itself. It passes 1
// when the profile could not be opened and 0 when the block is missing or has another size.
void ApplyBlockDefaults(SettingsRecord& record, std::int32_t startPhrasesAtStartup) {
    const SettingsRecord& fresh = FreshRecord();
    for (std::size_t n = 0; n < SettingsBlockWords; ++n) SettingsBlockWord(record, n) = WordOf(fresh, n);
    // Must follow the loop, which has just written the fresh record's 0 to this word.
    record.StartPhrasesAtStartup = startPhrasesAtStartup;
}

}  // namespace chat
