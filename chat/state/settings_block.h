// SPDX-License-Identifier: MIT
#pragma once
// The stored form of the settings record's words: the block "WINPOS" of 60
// little-endian signed 32-bit words, 240 bytes, word n at byte offset 4 x n
// in the order of SettingsRecord. Stored on disk: never reorder.

#include <array>
#include <cstddef>
#include <cstdint>

#include "chat/state/settings.h"

namespace chat {

constexpr std::size_t SettingsBlockWords = 60;
constexpr std::size_t SettingsBlockSize = 4 * SettingsBlockWords;  // 240
using SettingsBlock = std::array<std::uint8_t, SettingsBlockSize>;

// Word n of the record (0 = MainWindowX ... 48 = PgpUseDosVersion, 49..59 reserved).
SettingWord& SettingsBlockWord(SettingsRecord& record, std::size_t n);

SettingsBlock EncodeSettingsBlock(SettingsRecord& record);
void DecodeSettingsBlock(const SettingsBlock& block, SettingsRecord& record);

// Every word to its default (the reserved words 196..239 to 0), except
// StartPhrasesAtStartup, which gets startPhrasesAtStartup.
void ApplyBlockDefaults(SettingsRecord& record, std::int32_t startPhrasesAtStartup);

}  // namespace chat
