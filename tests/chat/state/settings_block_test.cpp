// SPDX-License-Identifier: MIT
#include "chat/state/settings_block.h"

#include <gtest/gtest.h>

namespace chat {
namespace {

// Checks the translation between a SettingsRecord and its block of 240 bytes, which is 60
// little-endian words of 32 bits. SettingsBlockWord reaches the words of a record by number, and
// WordAt reads a word back from the bytes without using the decoder under test. The tests cover
// the place of single fields, the reserved tail, the way back from bytes to record, and the
// default values.
std::int32_t WordAt(const SettingsBlock& block, std::size_t offset) {
    // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    const std::uint32_t value = std::uint32_t{block[offset]} | std::uint32_t{block[offset + 1]} << 8 |
                                std::uint32_t{block[offset + 2]} << 16 |
                                std::uint32_t{block[offset + 3]} << 24;
    return static_cast<std::int32_t>(value);
}

TEST(SettingsBlock, EachFieldSitsAtItsOffsetAsALittleEndianWord) {
    // Pairs a byte offset with a pointer to member, so one loop can set any field by name.
    struct Case {
        std::size_t offset;
        SettingWord SettingsRecord::*field;
    };
    const Case cases[] = {
        {0, &SettingsRecord::MainWindowX},           {12, &SettingsRecord::MainWindowHeight},
        {16, &SettingsRecord::ReceivePort},          {20, &SettingsRecord::TransmitPort},
        {28, &SettingsRecord::HailListenLevel},      {32, &SettingsRecord::FilePort},
        {36, &SettingsRecord::UseMachineIp},         {56, &SettingsRecord::StartPhrasesAtStartup},
        {96, &SettingsRecord::BeepTransferRejected}, {100, &SettingsRecord::LocalBackColor},
        {112, &SettingsRecord::RemoteForeColor},     {116, &SettingsRecord::BeepFileSentOk},
        {124, &SettingsRecord::UnhideWhenHailed},    {132, &SettingsRecord::AutoSyncPortsFromHail},
        {136, &SettingsRecord::Reserved136},         {140, &SettingsRecord::ResetReceivePort},
        {152, &SettingsRecord::UseSystemSendmail},   {164, &SettingsRecord::IgnoreQuilletHails},
        {172, &SettingsRecord::MonitorMode},         {176, &SettingsRecord::DirectHailEnabled},
        {180, &SettingsRecord::DirectHailPort},      {192, &SettingsRecord::PgpUseDosVersion},
    };
    for (const Case& c : cases) {
        SettingsRecord record;
        // With all words at zero, a byte that is not zero can only come from the field set next.
        for (std::size_t n = 0; n < SettingsBlockWords; ++n) SettingsBlockWord(record, n) = 0;
        record.*c.field = 0x12345678;
        const SettingsBlock block = EncodeSettingsBlock(record);
        for (std::size_t i = 0; i < SettingsBlockSize; ++i) {
            // Outside the field the byte must be 0. For offset 16 the bytes 16 to 19 are 0x78,
            // 0x56, 0x34, 0x12: byte 17 is 0x12345678 shifted right by 8, cut to 0x56.
            const auto expected = static_cast<std::uint8_t>(
                i < c.offset || i >= c.offset + 4 ? 0 : 0x12345678u >> (8 * (i - c.offset)));
            EXPECT_EQ(block[i], expected) << "field at " << c.offset << ", byte " << i;
        }
    }
}

TEST(SettingsBlock, TheReservedTailIsTheLastElevenWords) {
    SettingsRecord record;
    // Distinct values show a swapped order. The tail starts at byte 196, and its last word, 196 +
    // 4 * 10 = 236, ends the block at 240.
    for (std::size_t n = 0; n < 11; ++n) record.Reserved[n] = static_cast<std::int32_t>(1000 + n);
    const SettingsBlock block = EncodeSettingsBlock(record);
    for (std::size_t n = 0; n < 11; ++n)
        EXPECT_EQ(WordAt(block, 196 + 4 * n), static_cast<std::int32_t>(1000 + n));
}

TEST(SettingsBlock, DecodingGivesBackEveryWordIncludingNegativeOnes) {
    SettingsBlock block{};
    for (std::size_t n = 0; n < SettingsBlockWords; ++n) {
        // Even words are negative, odd ones positive: word 0 is -1, word 1 is 0x01020304, and word
        // 48, at offset 192, is -49.
        const auto value =
            static_cast<std::uint32_t>(n % 2 == 0 ? -static_cast<std::int32_t>(n) - 1 : 0x01020304 * n);
        for (std::size_t b = 0; b < 4; ++b) block[4 * n + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
    SettingsRecord record;
    DecodeSettingsBlock(block, record);
    EXPECT_EQ(record.MainWindowX, -1);
    EXPECT_EQ(record.MainWindowY, 0x01020304);
    EXPECT_EQ(record.PgpUseDosVersion, -49);
    EXPECT_EQ(record.Reserved[10], static_cast<std::int32_t>(0x01020304u * 59u));
    // Encoding again covers the words that are not checked by name above.
    EXPECT_EQ(EncodeSettingsBlock(record), block);
}

TEST(SettingsBlock, DefaultsAreTheDocumentedValues) {
    // Word by word: window, ports, monitor interval, hail level, phrase window,
    // beeps, colours, unhide, reset ports, prompts, direct hail port, reserved.
    const std::int32_t expected[SettingsBlockWords] = {
        50, 50, 550, 350, 6667, 6667, 10, 3,  21, 0, 80, 70, 400, 400, 0, 1,    1,    1,  1, 1,
        1,  1,  1,   1,   1,    -1,   -1, -1, -1, 1, 1,  -1, 0,   1,   1, 6667, 6667, 21, 0, 1,
        1,  0,  0,   0,   0,    8893, 0,  0,  0,  0, 0,  0,  0,   0,   0, 0,    0,    0,  0, 0};
    // Word 14, at offset 56, is the only one that follows the caller's argument; the table's own
    // value there is not used.
    for (const std::int32_t startPhrases : {0, 1}) {
        SettingsRecord record;
        // 77 is none of the defaults, so a word that ApplyBlockDefaults skipped would show, the
        // reserved ones included.
        for (std::size_t n = 0; n < SettingsBlockWords; ++n) SettingsBlockWord(record, n) = 77;
        ApplyBlockDefaults(record, startPhrases);
        const SettingsBlock block = EncodeSettingsBlock(record);
        for (std::size_t n = 0; n < SettingsBlockWords; ++n) {
            EXPECT_EQ(WordAt(block, 4 * n), n == 14 ? startPhrases : expected[n]) << "offset " << 4 * n;
        }
    }
}

}  // namespace
}  // namespace chat
