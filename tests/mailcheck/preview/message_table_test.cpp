// SPDX-License-Identifier: MIT
#include "mailcheck/preview/message_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace mailcheck {
namespace {

// The size is everything after the second blank up to the line end, so "77 extra" is kept whole.
// The length limits are tested at their edges: "+OK 1 " has 6 characters, so 73 nines make 79 and
// are parsed, while 74 make 80 and are ignored.
TEST(ParseListSize, Table) {
    const struct {
        std::string reply;
        std::string size;
    } cases[] = {
        {"+OK 3 1200", "1200"},
        {"+OK 3 1200\r\n", "1200"},
        {"+OK 12 77 extra", "77 extra"},
        {"+OK 3", ""},                              // no second blank: Size empty
        {"+OK ", "keep"},                           // 4 characters: ignored
        {"+OK", "keep"},                            // ignored
        {"+OK 1 " + std::string(74, '9'), "keep"},  // 80 characters: ignored
        {"+OK 1 " + std::string(73, '9'), std::string(73, '9')},
    };
    for (const auto& c : cases) {
        MessageTable table;
        // The mark tells an entry that was left alone from one that was set to an empty size.
        table[7].size = "keep";
        ParseListSize(table, 7, c.reply);
        EXPECT_EQ(table[7].size, c.size) << c.reply;
    }
}

// A field is found by the first place its name occurs, even inside a longer name: "Reply-From:
// first@x" wins over the real From line after it. A value ends at CR, LF or the end of the text,
// and a field that is not found becomes "Unknown".
TEST(ParseHeaderFields, Table) {
    const struct {
        std::string text;
        const char* date;
        const char* from;
        const char* subject;
    } cases[] = {
        {"Date: Mon, 1 Jan 2024\r\nFrom: a@b.org\r\nSubject: Hi\r\n\r\n", "Mon, 1 Jan 2024", "a@b.org", "Hi"},
        {"From: a@b.org\r\nDate: today\r\n", "today", "a@b.org", "Unknown"},  // no Subject
        {"Reply-From: first@x\r\nFrom: real@x\r\n", "Unknown", "first@x", "Unknown"},
        {"Resent-Date: r\r\nDate: d\r\n", "r", "Unknown", "Unknown"},
        {"Subject: no line end", "Unknown", "Unknown", "no line end"},
        {"Subject: bare lf\nFrom: x\n", "Unknown", "x", "bare lf"},
        {"from: lower\r\n", "Unknown", "Unknown", "Unknown"},  // case-sensitive
        {"", "Unknown", "Unknown", "Unknown"},
    };
    for (const auto& c : cases) {
        MessageTable table;
        ParseHeaderFields(table, 0, c.text);
        EXPECT_EQ(table[0].date, c.date) << c.text;
        EXPECT_EQ(table[0].from, c.from) << c.text;
        EXPECT_EQ(table[0].subject, c.subject) << c.text;
    }
}

TEST(ParseHeaderFields, ATextOver4096IsIgnored) {
    MessageTable table;
    table[499].from = "old";
    std::string text = "From: new\r\n";
    // The From line has 11 characters, so 4086 more make 4097, one over the limit.
    text += std::string(MaxHeaderText + 1 - text.size(), 'x');
    ParseHeaderFields(table, 499, text);
    EXPECT_EQ(table[499].from, "old");
    text.pop_back();  // exactly 4096: parsed
    ParseHeaderFields(table, 499, text);
    EXPECT_EQ(table[499].from, "new");
}

TEST(ParseHeaderFields, AValueLongerThanItsFieldIsCut) {
    MessageTable table;
    // Each value is longer than its field. Every one is cut to one character less than the field
    // size, and a cut must not disturb the fields that follow.
    const std::string text = "Date: " + std::string(200, 'd') + "\r\nFrom: " + std::string(2000, 'f') +
                             "\r\nSubject: " + std::string(1500, 's') + "\r\n";
    ParseHeaderFields(table, 3, text);
    EXPECT_EQ(table[3].date, std::string(DateFieldSize - 1, 'd'));
    EXPECT_EQ(table[3].from, std::string(FromFieldSize - 1, 'f'));
    EXPECT_EQ(table[3].subject, std::string(SubjectFieldSize - 1, 's'));
}

TEST(MessageTable, HoldsFiveHundredEntriesAndClears) {
    MessageTable table;
    ParseHeaderFields(table, MessageTableSize - 1, "From: last\r\n");
    ParseListSize(table, 0, "+OK 1 10");
    EXPECT_EQ(table[MessageTableSize - 1].from, "last");
    // The index is checked: the first one past the end throws instead of reaching outside the
    // table.
    EXPECT_THROW(table[MessageTableSize], std::out_of_range);
    // Clearing leaves empty strings, not the "Unknown" that parsing puts in for a missing field.
    ClearMessageTable(table);
    EXPECT_EQ(table[MessageTableSize - 1].from, "");
    EXPECT_EQ(table[0].size, "");
}

TEST(StatTotals, Table) {
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(StatTotals("+OK 3 1200"), (P{"3", "1200"}));
    EXPECT_EQ(StatTotals("+OK 0 0\r\n"), (P{"0", "0"}));
    EXPECT_EQ(StatTotals("+OK 12"), (P{"12", ""}));
    EXPECT_EQ(StatTotals("+OK"), (P{"", ""}));
    // The count is capped at the table's 500 entries. A number too large for an integer ends at
    // the same cap, and a reply without a number counts as 0.
    EXPECT_EQ(ListedMessageCount("+OK 600 12345"), 500);
    EXPECT_EQ(ListedMessageCount("+OK 3 1"), 3);
    EXPECT_EQ(ListedMessageCount("+OK x"), 0);
    EXPECT_EQ(ListedMessageCount("+OK 99999999999999999999999 1"), 500);
}

// The status line is removed up to and including its CR, so the text begins with the LF that is
// left. At the end the dot line goes together with the line end before it. An error reply is
// treated no differently and leaves just "\n".
TEST(MessageTextFromTop, RemovesStatusLineAndTerminator) {
    const struct {
        std::string reply;
        std::string text;
    } cases[] = {
        {"+OK 120 octets\r\nFrom: a\r\n\r\nbody\r\n.\r\n", "\nFrom: a\r\n\r\nbody"},
        {"+OK\r\nFrom: a\r\n", "\nFrom: a\r\n"},  // cut short: no terminator to remove
        {"+OK no line end", ""},                  // the removal stops at the end of the text
        {"", ""},
        {"-ERR no such message\r\n", "\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageTextFromTop(c.reply), c.text) << c.reply;
}

TEST(ViewTitleAndText, Table) {
    EXPECT_EQ(ViewTitle(5, "\nDate: x\r\nFrom: Ann <a@b>\r\n\r\nhi"),
              "View mail (max. 5 lines) From : Ann <a@b>");
    // A header without a From line shows "Unknown", but a text over the length limit, as in the
    // next case, is not parsed at all and leaves the sender empty.
    EXPECT_EQ(ViewTitle(50, "\nSubject: s\r\n"), "View mail (max. 50 lines) From : Unknown");
    EXPECT_EQ(ViewTitle(50, "From: x\r\n" + std::string(MaxHeaderText, 'y')),
              "View mail (max. 50 lines) From : ");
    EXPECT_EQ(ViewTitle(5, "From: =?UTF-8?B?w4RubmU=?= <a@b>\r\n"),
              "View mail (max. 5 lines) From : \xC4nne <a@b>");
    // A dot at the end is removed along with a line end after it, while the line end before it
    // stays; text without a dot is unchanged.
    EXPECT_EQ(ViewText("abc\r\n."), "abc\r\n");
    EXPECT_EQ(ViewText("abc.\n"), "abc");
    EXPECT_EQ(ViewText("abc"), "abc");
}

TEST(DownloadFileName, Table) {
    // Number 0 adds nothing to the name; others go between the base name and the extension.
    EXPECT_EQ(DownloadFileName("/tmp/mymail", 0), "/tmp/mymail.clm");
    EXPECT_EQ(DownloadFileName("/tmp/mymail", 1), "/tmp/mymail1.clm");
    EXPECT_EQ(DownloadFileName("/tmp/mymail", 9), "/tmp/mymail9.clm");
}

TEST(CheckBaseName, Table) {
    // The folder really has to exist, since the last case is accepted only because of it.
    const std::string dir = std::filesystem::temp_directory_path() / ("basename-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // To pass, a name needs an existing folder and something after the last slash. The folder name
    // of 300 letters cannot be looked up, and that too must come back as a warning.
    const struct {
        std::string name;
        const char* warning;  // nullptr: accepted
    } cases[] = {
        {"", "You must enter a fully qualified file name! (minus extension)"},
        {"mymail", "Path is NOT valid!"},
        {dir + "/", "Path is NOT valid!"},
        {dir + "/missing/mymail", "Path is NOT valid!"},
        {"/" + std::string(300, 'a') + "/m", "Path is NOT valid!"},
        {dir + "/mymail", nullptr},
    };
    for (const auto& c : cases) {
        // The result is empty for an accepted name, so value_or below gives a failed comparison
        // something readable to show.
        const auto warning = CheckBaseName(c.name);
        if (c.warning)
            EXPECT_EQ(warning.value_or("accepted"), c.warning) << c.name;
        else
            EXPECT_FALSE(warning.has_value()) << c.name << ": " << *warning;
    }
    std::filesystem::remove_all(dir);
}

// Decoding comes first and the hiding of controls second, so a line feed written as =0A cannot
// slip through. The result has one byte per character, with "?" for what does not fit. The literal
// "Gr\xFC\xDF" is split before the "e" because a hex escape would otherwise take that letter as
// another digit.
TEST(DisplayHeaderValue, DecodesEncodedWordsAndHidesControls) {
    const struct {
        const char* raw;
        const char* shown;
    } cases[] = {
        {"plain text", "plain text"},
        {"=?UTF-8?B?w4RubmU=?=", "\xC4nne"},
        {"=?ISO-8859-1?Q?Gr=FC=DFe?= aus",
         "Gr\xFC\xDF"
         "e aus"},
        {"=?UTF-8?B?4oKsIDU=?=", "? 5"},  // the euro sign has no 8-bit form
        {"bell\x07here", "bell?here"},
        {"esc\x1b[31mred", "esc?[31mred"},
        {"tab\there", "tab here"},
        {"=?UTF-8?Q?a=0Ab?=", "a?b"},  // a decoded control is hidden too
        {"=?UTF-8?B?wp8=?=x", "?x"},   // a C1 control
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayHeaderValue(c.raw), c.shown) << c.raw;
}

TEST(DisplayMessageText, KeepsLinesAndHidesOtherControls) {
    // Unlike in a header value, the LF stays, while the CR before it is dropped. The tab becomes a
    // blank, the escape and backspace characters become "?", and the byte E4 passes unchanged.
    EXPECT_EQ(DisplayMessageText("\nFrom: a\r\n\r\nbody\tx\x1b[2J\x08\xE4"), "\nFrom: a\n\nbody\tx?[2J?\xE4");
}

}  // namespace
}  // namespace mailcheck
