// SPDX-License-Identifier: MIT
#include "chat/transfer/file_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace chat::transfer {
namespace {

// Checks how a file name offered by a partner becomes a path on this machine. SanitizeOfferedName
// reduces the offer to one folder entry, JoinTargetPath puts that entry behind the chosen folder,
// and PartialPath derives the temporary name used beside the target. The length tests tie the
// three together: an offered name is cut early enough that even the longest temporary suffix still
// fits.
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
    // The raw offer goes in here, not the cleaned name, so this also proves that JoinTargetPath
    // does the cleaning itself.
    EXPECT_EQ(path, "/home/ann/in/" + c.proposed) << c.what;
}

const std::string Default(DefaultReceivedName);

// Only the part after the last slash counts. If that is empty, "." or "..", the default name takes
// its place, whereas "..." is an ordinary name and stays. Each control byte becomes one
// underscore: newline, tab, escape and 0x7f give the four in "a_b_c_[31m_.txt". Blanks,
// backslashes and bytes above 0x7f are kept.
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

// The longest name of a temporary file for a target in some folder.
std::size_t LongestPartialName(const std::string& target) {
    std::size_t longest = 0;
    // Every attempt has to be tried because later ones carry a number, which makes the suffix
    // longer: ".part" takes 5 bytes, ".99.part" takes 8.
    for (int attempt = 0; attempt < PartialAttempts; ++attempt)
        longest = std::max(longest, LastPathComponent(PartialPath(target, attempt)).size());
    return longest;
}

// The limit of 247 leaves 8 bytes for a suffix such as ".99.part", which makes 255 in total.
TEST(OfferedName, LongNamesAreCutSoThatTheTemporaryNameFitsTheFolder) {
    struct Case {
        std::size_t offered;
        std::size_t proposed;
    };
    // 251 to 255 bytes once fitted a folder, but not with ".part" behind them.
    const Case cases[] = {{246, 246}, {247, 247}, {248, 247}, {251, 247},
                          {255, 247}, {256, 247}, {1000, 247}};
    for (const Case& c : cases) {
        const std::string name(c.offered, 'n');
        EXPECT_EQ(SanitizeOfferedName(name), std::string(c.proposed, 'n')) << c.offered;
        // The folder part is dropped before measuring, so it does not use up any of the 247 bytes.
        EXPECT_EQ(SanitizeOfferedName("dir/" + name).size(), c.proposed) << c.offered;
        EXPECT_LE(LongestPartialName(JoinTargetPath("/home/ann/in", name)), LongestFileName) << c.offered;
    }
}

TEST(OfferedName, ACutNeverSplitsAUtf8Character) {
    struct Case {
        const char* what;
        std::string offered;
        std::string proposed;
    };
    const std::string e = "\xc3\xa9";             // 2 bytes
    const std::string euro = "\xe2\x82\xac";      // 3 bytes
    const std::string clef = "\xf0\x9d\x84\x9e";  // 4 bytes
    // A cut at 247 moves back to the start of a character it would split. With two-byte characters
    // 123 fit (246 bytes), as the next would end at 248. After 244 letters the four-byte character
    // would also end at 248 and is dropped whole; after 243 it ends exactly at 247 and stays.
    // Bytes that form no valid character cause no moving back, so those names keep the full 247.
    const Case cases[] = {
        {"two-byte characters",
         [&] {
             std::string t;
             for (int i = 0; i < 200; ++i) t += e;
             return t;
         }(),
         [&] {
             std::string t;
             for (int i = 0; i < 123; ++i) t += e;
             return t;
         }()},
        {"a three-byte character across the cut", std::string(246, 'a') + euro, std::string(246, 'a')},
        {"a four-byte character across the cut", std::string(244, 'a') + clef + "b", std::string(244, 'a')},
        {"a four-byte character before the cut", std::string(243, 'a') + clef + "b",
         std::string(243, 'a') + clef},
        // Not UTF-8 (8-bit names of another character set): cut where the limit is.
        {"stray continuation bytes", std::string(300, '\xa0'), std::string(247, '\xa0')},
        {"Latin-1 letters", std::string(300, '\xe9'), std::string(247, '\xe9')},
    };
    for (const Case& c : cases) EXPECT_EQ(SanitizeOfferedName(c.offered), c.proposed) << c.what;
}

TEST(JoinTargetPath, FolderWithOrWithoutSlash) {
    EXPECT_EQ(JoinTargetPath("/tmp", "x"), "/tmp/x");
    EXPECT_EQ(JoinTargetPath("/tmp/", "x"), "/tmp/x");
    // The root folder already ends in a slash, so none is added, and the climbing part of the
    // offer is gone.
    EXPECT_EQ(JoinTargetPath("/", "../x"), "/x");
}

// Attempt 0 has no number; later attempts put theirs before ".part". A target without a folder
// gives a name without one.
TEST(PartialPath, BesideTheTarget) {
    EXPECT_EQ(PartialPath("/tmp/a.txt", 0), "/tmp/a.txt.part");
    EXPECT_EQ(PartialPath("/tmp/a.txt", 2), "/tmp/a.txt.2.part");
    EXPECT_EQ(PartialPath("a.txt", 0), "a.txt.part");
}

TEST(PartialPath, ATargetNameTheUserMadeLongStillFitsTheFolder) {
    // The user may type a name of up to 255 bytes into the accept dialog.
    const std::string name(255, 'x');
    // The name is shortened by just what the suffix needs: 250 + 5 = 255 here, and 247 + 8 = 255
    // for attempt 99 below.
    EXPECT_EQ(PartialPath("/in/" + name, 0), "/in/" + std::string(250, 'x') + ".part");
    EXPECT_EQ(PartialPath("/in/" + name, 99), "/in/" + std::string(247, 'x') + ".99.part");
    // At 250 bytes the name and ".part" fit exactly, so nothing is cut.
    EXPECT_EQ(PartialPath("/in/" + std::string(250, 'x'), 0), "/in/" + std::string(250, 'x') + ".part");
}

}  // namespace
}  // namespace chat::transfer
