// SPDX-License-Identifier: MIT
#include "chat/hail/hail_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace chat {
namespace {

// Checks the in-memory table of hails and the log file written from it. Hail builds a distinct
// entry from a tag, so a test can tell by the tag which record ended up in which slot. The table
// tests work in memory only, while the HailLogFile tests append a table to a log in a fresh
// folder, read it back and compare slots, counts or raw bytes. The newest hail stands first in the
// log, and the file holds a fixed number of slots.
HailEntry Hail(const std::string& tag) {
    return {"Date " + tag, "&&$~VANTRELMSG~$&&10.0.0." + tag, "From " + tag, "Reply " + tag, "R:1 T:2 F:3",
            "Note " + tag};
}

class HailLogFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/hail-log-XXXXXX";
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an empty
        // path.
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
        path_ = folder_ + "/quillet.log";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Bytes() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string folder_;
    // SetUp only names this file and does not create it, so each test starts without a log.
    std::string path_;
};

TEST(HailTableTest, ReverseHails) {
    struct Case {
        // Index of the last hail, inclusive: 2 swaps slots 0 and 2 and leaves 3 and 4 alone. The
        // value -1 stands for an empty table and changes nothing.
        int last;
        std::vector<std::string> order;  // the From of slots 0..4 afterwards
    };
    const std::vector<Case> cases = {
        {0, {"0", "1", "2", "3", "4"}}, {-1, {"0", "1", "2", "3", "4"}}, {1, {"1", "0", "2", "3", "4"}},
        {2, {"2", "1", "0", "3", "4"}}, {4, {"4", "3", "2", "1", "0"}},
    };
    for (const Case& c : cases) {
        HailTable table{};
        for (int i = 0; i < 5; ++i) table[static_cast<std::size_t>(i)].From = std::to_string(i);
        ReverseHails(table, c.last);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(table[static_cast<std::size_t>(i)].From, c.order[static_cast<std::size_t>(i)])
                << c.last;
    }
    // All 100 and an index past the table.
    HailTable table{};
    for (int i = 0; i < HailTableSlots; ++i) table[static_cast<std::size_t>(i)].From = std::to_string(i);
    // An index of 500 is treated as the last slot, 99, so the whole table turns round and nothing
    // outside it is touched.
    ReverseHails(table, 500);
    EXPECT_EQ(table[0].From, "99");
    EXPECT_EQ(table[99].From, "0");
}

TEST(HailTableTest, ClearKeepsPortsAndNote) {
    HailTable table{};
    table[7] = Hail("7");
    ClearHailTable(table);
    // Only the first four fields are emptied. Ports and Note keep their old text, so a cleared
    // slot is not equal to a fresh HailEntry.
    EXPECT_EQ(table[7], (HailEntry{"", "", "", "", "R:1 T:2 F:3", "Note 7"}));
}

TEST_F(HailLogFile, AFirstHailWithoutALogMakesTheWholeFile) {
    HailTable table{};
    table[0] = Hail("1");
    table[5] = Hail("stale");  // a slot behind the last hail is not logged
    ASSERT_EQ(AppendHailLog(path_, table, 0), 1);
    const std::string bytes = Bytes();
    // The file has its full size from the first hail on: 100 slots of 4216 bytes make 421600.
    ASSERT_EQ(bytes.size(), 421600u);
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    // The log holds addresses and notes, so only its owner may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    HailTable log{};
    ASSERT_EQ(ReadHailLog(path_, log), 1);
    EXPECT_EQ(CountLogRecords(log), 1);
    EXPECT_EQ(log[0], Hail("1"));
    // Each record is the entry's own bytes at its place.
    const HailEntryBytes first = EncodeHailEntry(Hail("1"));
    EXPECT_EQ(bytes.substr(0, HailEntrySize), std::string(first.data(), first.size()));
    // The unused slots are zero bytes throughout, which also proves that the stale entry of slot 5
    // left no trace.
    EXPECT_EQ(bytes.substr(HailEntrySize), std::string(421600 - HailEntrySize, '\0'));
}

TEST_F(HailLogFile, NinetyNineOldAndTwoNewKeepTheNewestHundred) {
    HailTable old{};
    for (int i = 0; i < 99; ++i) old[static_cast<std::size_t>(i)] = Hail("old" + std::to_string(i));
    // The last argument is an index, so 98 logs 99 hails.
    ASSERT_EQ(AppendHailLog(path_, old, 98), 1);

    HailTable table{};
    table[0] = Hail("new0");
    table[1] = Hail("new1");
    ASSERT_EQ(AppendHailLog(path_, table, 1), 1);
    HailTable log{};
    ASSERT_EQ(ReadHailLog(path_, log), 1);
    EXPECT_EQ(Bytes().size(), 421600u);
    // 99 old and 2 new hails make 101, one more than the file holds. The new ones go in front and
    // push the old ones back by two slots.
    EXPECT_EQ(CountLogRecords(log), 100);
    EXPECT_EQ(log[0], Hail("new0"));
    EXPECT_EQ(log[1], Hail("new1"));
    EXPECT_EQ(log[2], Hail("old0"));
    EXPECT_EQ(log[99], Hail("old97"));  // old98, the oldest, is dropped
}

TEST_F(HailLogFile, AHailWithAnEmptyDateDoesNotHideTheLog) {
    HailTable table{};
    table[0] = Hail("a");
    ASSERT_EQ(AppendHailLog(path_, table, 0), 1);
    table[0] = Hail("b");
    table[0].Date.clear();
    ASSERT_EQ(AppendHailLog(path_, table, 0), 1);
    HailTable log{};
    ASSERT_EQ(ReadHailLog(path_, log), 1);
    ASSERT_EQ(CountLogRecords(log), 2);
    // The empty Date is stored as "Unknown". The record therefore still counts, and the older one
    // behind it stays within reach.
    EXPECT_EQ(log[0].Date, "Unknown");
    EXPECT_EQ(log[1], Hail("a"));
}

TEST_F(HailLogFile, AShortOrDamagedFileGivesTheRecordsItHoldsWhole) {
    HailTable two{};
    two[0] = Hail("x");
    two[1] = Hail("y");
    {
        std::ofstream out(path_, std::ios::binary);
        const std::string bytes = EncodeHailLog(two);
        // The cut falls 100 bytes into the second record, so y is present in part and must not be
        // reported.
        out << bytes.substr(0, HailEntrySize + 100);  // one record and a piece
    }
    HailTable log{};
    ASSERT_EQ(ReadHailLog(path_, log), 1);
    EXPECT_EQ(CountLogRecords(log), 1);
    EXPECT_EQ(log[0], Hail("x"));
}

TEST_F(HailLogFile, NoFileAndAnUnwritableFolder) {
    HailTable log{};
    // A missing file gives -1, which a caller can tell from a log that was read, where the result
    // is 1.
    EXPECT_EQ(ReadHailLog(path_, log), -1);
    HailTable table{};
    table[0] = Hail("1");
    // The append creates the file but not the folder above it, so a missing folder is reported as
    // a failure.
    EXPECT_EQ(AppendHailLog(folder_ + "/missing/quillet.log", table, 0), -1);
}

}  // namespace
}  // namespace chat
