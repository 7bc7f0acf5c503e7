// SPDX-License-Identifier: MIT
#include "chat/transfer/file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace chat::transfer {
namespace {

struct NameCase {
    const char* what;
    std::string offered;
    std::string proposed;
};

class OfferedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(OfferedName, ProposesOnlyASafeNameInTheChosenFolder) {
    const NameCase& c = GetParam();
    EXPECT_EQ(SanitizeOfferedName(c.offered), c.proposed) << c.what;
    // Joined to a folder it stays inside that folder.
    const std::string path = JoinTargetPath("/home/ann/in", c.offered);
    EXPECT_EQ(path, "/home/ann/in/" + c.proposed) << c.what;
}

const std::string Default(DefaultReceivedName);

INSTANTIATE_TEST_SUITE_P(
    Partners, OfferedName,
    ::testing::Values(NameCase{"climbs out", ".../../etc/passwd", "passwd"},
                      NameCase{"absolute", "/etc/shadow", "shadow"}, NameCase{"folder and name", "a/b", "b"},
                      NameCase{"ends in a slash", "a/", Default}, NameCase{"only a slash", "/", Default},
                      NameCase{"dot", ".", Default}, NameCase{"dot dot", "..", Default},
                      NameCase{"dot dot after folder", "x/..", Default}, NameCase{"empty", "", Default},
                      NameCase{"three dots", "...", "..."},
                      NameCase{"blanks", "my notes  v2 .txt", "my notes  v2 .txt"},
                      NameCase{"bracket", "report (final).pdf", "report (final).pdf"},
                      NameCase{"separator byte", "deg\xB0.txt", "deg\xB0.txt"},
                      NameCase{"control characters", "a\nb\tc\x1b[31m\x7f.txt", "a_b_c_[31m_.txt"},
                      NameCase{"backslash stays a character", "..\\..\\x", "..\\..\\x"},
                      NameCase{"hidden file", ".profile", ".profile"}));

TEST(OfferedName, LongNamesAreCutToWhatAFolderHolds) {
    const std::string name(1000, 'n');
    EXPECT_EQ(SanitizeOfferedName(name), std::string(LongestFileName, 'n'));
    EXPECT_EQ(SanitizeOfferedName("dir/" + name).size(), LongestFileName);
}

TEST(JoinTargetPath, FolderWithOrWithoutSlash) {
    EXPECT_EQ(JoinTargetPath("/tmp", "x"), "/tmp/x");
    EXPECT_EQ(JoinTargetPath("/tmp/", "x"), "/tmp/x");
    EXPECT_EQ(JoinTargetPath("/", "../x"), "/x");
}

TEST(PartialPath, BesideTheTarget) {
    EXPECT_EQ(PartialPath("/tmp/a.txt", 0), "/tmp/a.txt.part");
    EXPECT_EQ(PartialPath("/tmp/a.txt", 2), "/tmp/a.txt.2.part");
}

}  // namespace
}  // namespace chat::transfer
