// SPDX-License-Identifier: MIT
#include "chat/addons/phrase_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace chat {
namespace {

// Fixes the saved form of the phrase list byte by byte, then the rules for choosing, adding and
// showing phrases, and ends with a round trip through a real file. A list is 100 records of 504
// bytes, 50400 in all, each placed by its index. Decoding overwrites only the records it finds
// whole, so the tests also check what the target list held before.
TEST(PhraseListTest, ARecordIsTheSlotInFourBytesLittleEndianAndTheTextInFiveHundred) {
    const PhraseRecordBytes bytes = EncodePhraseRecord({0x01020304, "Hi"});
    // The lowest byte comes first, so 0x01020304 becomes 04 03 02 01. The length 8 keeps the zero
    // bytes in the expected string.
    EXPECT_EQ(std::string(bytes.data(), 8), std::string("\x04\x03\x02\x01Hi\0\0", 8));
    const PhraseRecordBytes empty = EncodePhraseRecord({});
    // Four 0xff bytes are -1 as a signed number, which is no valid index.
    EXPECT_EQ(std::string(empty.data(), 4), "\xff\xff\xff\xff");
    EXPECT_EQ(std::string(empty.data() + 4, 500), std::string(500, '\0'));
    EXPECT_EQ(EncodePhraseList({}).size(), 50400u);
}

TEST(PhraseListTest, RecordsSitAtMultiplesOf504) {
    PhraseList list;
    list[7] = {7, "seven"};
    list[99] = {99, std::string(600, 'x')};
    const std::string bytes = EncodePhraseList(list);
    EXPECT_EQ(bytes.substr(7 * 504, 9), std::string("\x07\0\0\0seven", 9));
    // Record 99 starts at 49896, so its text runs from 49900 to the end of the list at 50400.
    EXPECT_EQ(bytes.substr(99 * 504 + 4, 500), std::string(499, 'x') + '\0');  // the text keeps 499
    PhraseList back;
    EXPECT_EQ(DecodePhraseList(bytes, back), 100u);
    EXPECT_EQ(back[7], list[7]);
    EXPECT_EQ(back[99].Text, std::string(499, 'x'));
}

TEST(PhraseListTest, AShortOrDamagedFileTakesOnlyWholeRecords) {
    PhraseRecordBytes bytes = EncodePhraseRecord({0, "first"});
    std::string data(bytes.data(), bytes.size());
    data += std::string("\x05\0\0\0part", 8);  // half a record
    PhraseList list;
    list[1] = {1, "kept"};
    // Of the 512 bytes, 504 make a record; the other 8 are ignored and do not count.
    EXPECT_EQ(DecodePhraseList(data, list), 1u);
    EXPECT_EQ(list[0], (PhraseRecord{0, "first"}));
    EXPECT_EQ(list[1], (PhraseRecord{1, "kept"}));
    // A text without its terminator ends at the field's last byte.
    std::fill(bytes.begin() + 4, bytes.end(), 'y');
    EXPECT_EQ(DecodePhraseRecord(bytes).Text, std::string(499, 'y'));
}

TEST(PhraseListTest, OnlySlotsThatAreIndexesAreInUse) {
    // Tries both ends of the range 0 to 99 and the values just outside it.
    for (const auto& [slot, inUse] :
         std::vector<std::pair<int, bool>>{{-1, false}, {0, true}, {99, true}, {100, false}, {-7, false}}) {
        EXPECT_EQ(PhraseInUse({slot, "x"}), inUse) << slot;
    }
}

TEST(PhraseListTest, AddingTakesRecordZeroFirstThenTheLowestFreeOne) {
    PhraseList list;
    EXPECT_EQ(AddPhrase(list, "a"), 0u);
    EXPECT_EQ(AddPhrase(list, "b"), 1u);
    EXPECT_EQ(AddPhrase(list, "c"), 2u);
    // Record 1 is freed before record 0, yet 0 is filled first: the position decides, not the
    // order of release.
    list[1].Slot = EmptyPhraseSlot;
    list[0].Slot = EmptyPhraseSlot;
    EXPECT_EQ(AddPhrase(list, "d"), 0u);
    EXPECT_EQ(AddPhrase(list, "e"), 1u);
    EXPECT_EQ(list[1], (PhraseRecord{1, "e"}));
}

TEST(PhraseListTest, AFullListTakesNothing) {
    PhraseList list;
    for (int i = 0; i < 100; ++i) list[static_cast<std::size_t>(i)] = {i, "p"};
    // The copy shows that a refused phrase changes no record.
    const PhraseList before = list;
    EXPECT_EQ(ChooseFreePhrase(list), std::nullopt);
    EXPECT_EQ(AddPhrase(list, "one more"), std::nullopt);
    EXPECT_EQ(list, before);
}

TEST(PhraseListTest, TheListShowsTheFirst80Characters) {
    const std::string long_one(120, 'q');
    EXPECT_EQ(ShownPhrase(long_one), std::string(80, 'q'));
    EXPECT_EQ(ShownPhrase(std::string(80, 'r')), std::string(80, 'r'));
    EXPECT_EQ(ShownPhrase("short"), "short");
}

TEST(PhraseListTest, SavedAndLoadedWhole) {
    // The process id keeps test runs that overlap in separate folders.
    const auto dir = std::filesystem::temp_directory_path() / ("phrases-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "phr.dat").string();
    PhraseList list;
    EXPECT_FALSE(LoadPhraseList(path, list));  // missing: unchanged
    AddPhrase(list, "hello");
    ASSERT_TRUE(SavePhraseList(path, list));
    EXPECT_EQ(std::filesystem::file_size(path), 50400u);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    PhraseList back;
    ASSERT_TRUE(LoadPhraseList(path, back));
    EXPECT_EQ(back, list);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace chat
