// SPDX-License-Identifier: MIT
#include "chat/hail/hail_parse.h"

#include <gtest/gtest.h>

#include <array>

namespace chat {
namespace {

using namespace std::string_literals;

// Checks how the text of a mail is read as a hail. ReadHail searches the text for the marker and
// for each tag and gives an optional entry plus a flag for the legacy marker; ParseHail does the
// same for one slot of a table. ReadHailPorts and HailSenderAddress then take the ports and the
// address out of the entry's stored fields. This sample mail and BobsEntry, the entry it must
// give, serve several cases and both parsing tests, so a change to one needs the same change to
// the other.
const std::string Hail =
    "Date: Tue, 15 Dec 2026 10:00:00 +0000\r\n"
    "From: bob@example.org\r\n"
    "Subject: &&$~VANTRELMSG~$&&192.168.1.7\r\n"
    "\r\n"
    "QL%Ports: R:6000 T:6001 F:21\r\n"
    "QLH%Note: back at five\r\n"
    "\r\n";

// The sample has no Reply-To line, which is why that field holds the default text.
HailEntry BobsEntry() {
    return {"Tue, 15 Dec 2026 10:00:00 +0000",
            "&&$~VANTRELMSG~$&&192.168.1.7",
            "bob@example.org",
            "No Reply-To address",
            "R:6000 T:6001 F:21",
            "back at five"};
}

struct ParseCase {
    const char* what;
    std::string text;
    // Set on its own account: a text can show the legacy marker and still give an entry, or show
    // it and give none.
    bool legacySeen;
    // With nullopt the text must be rejected as a whole, so a partly filled entry is a failure
    // too.
    std::optional<HailEntry> entry;
};

std::vector<ParseCase> Cases() {
    std::vector<ParseCase> cases;
    cases.push_back({"a hail of ours", Hail, false, BobsEntry()});
    // Our marker is found although it stands in the second Subject line. The stored Subject comes
    // from the first such line, so it shows the legacy marker instead.
    cases.push_back({"both markers: taken, legacy noticed",
                     "Subject: &&$~QUILLETMSG~$&&1.2.3.4\r\nX-Copy: yes\r\n" + Hail, true, [] {
                         HailEntry e = BobsEntry();
                         e.Subject = "&&$~QUILLETMSG~$&&1.2.3.4";  // the first "Subject: " wins
                         return e;
                     }()});
    cases.push_back({"legacy only: noticed, not taken",
                     "Subject: &&$~QUILLETMSG~$&&1.2.3.4\r\n\r\nQL%Ports: R:1 T:2 F:3\r\n", true,
                     std::nullopt});
    cases.push_back(
        {"no marker", "Subject: lunch?\r\nFrom: bob@example.org\r\n\r\nsee you\r\n", false, std::nullopt});
    // "Subject: " has 9 characters and the marker 18. A text of just these 27 is too short; the
    // next case adds one character, and with 28 it is taken.
    cases.push_back(
        {"exactly the marker tag, 27 characters", "Subject: &&$~VANTRELMSG~$&&", false, std::nullopt});
    cases.push_back({"marker tag and one character", "Subject: &&$~VANTRELMSG~$&&1", false, [] {
                         HailEntry e{"Unknown", "&&$~VANTRELMSG~$&&1", "Unknown", "No Reply-To address",
                                     "Unknown", "No note sent"};
                         return e;
                     }()});
    {
        std::string at4096 = Hail + "X-Pad: ";
        // The padding fills the text up to exactly 4096 characters, the 2 subtracted being the
        // closing CR LF. One character more crosses the limit in the case after the next.
        at4096 += std::string(4096 - at4096.size() - 2, 'p') + "\r\n";
        cases.push_back({"4096 characters: taken", at4096, false, BobsEntry()});
        cases.push_back(
            {"4097 characters: not taken, even with the marker", at4096 + "x", false, std::nullopt});
        // The search for the legacy marker does not depend on the length limit. This text also
        // holds our marker, but at over 4096 characters it gives no entry.
        cases.push_back({"legacy marker in a long text is still noticed",
                         "Subject: &&$~QUILLETMSG~$&&\r\n" + at4096, true, std::nullopt});
    }
    // A tag is found anywhere in a line, not just at its start, so the quoted line behind "> "
    // supplies the ports and the mail's own line is passed over.
    cases.push_back({"quoted ports of an earlier mail: the first occurrence counts",
                     "From: bob@example.org\r\nSubject: &&$~VANTRELMSG~$&&10.1.1.1\r\n\r\n"
                     "> QL%Ports: R:1111 T:2222 F:3333\r\nQL%Ports: R:6000 T:6001 F:21\r\n",
                     false, [] {
                         HailEntry e{"Unknown",
                                     "&&$~VANTRELMSG~$&&10.1.1.1",
                                     "bob@example.org",
                                     "No Reply-To address",
                                     "R:1111 T:2222 F:3333",
                                     "No note sent"};
                         return e;
                     }()});
    // The marker may stand without an address behind it. The line after it makes the text long
    // enough to be taken.
    cases.push_back(
        {"missing tags give their defaults", "Subject: &&$~VANTRELMSG~$&&\r\n\r\nhello\r\n", false, [] {
             HailEntry e{"Unknown", "&&$~VANTRELMSG~$&&", "Unknown", "No Reply-To address",
                         "Unknown", "No note sent"};
             return e;
         }()});
    // A tag that is present with nothing behind it gives an empty value, and the default is used
    // only where the tag is absent. A value ends at a bare LF as well as at CR LF, and the Note,
    // which has no line end, runs to the end of the text.
    cases.push_back({"empty values and a bare-LF line",
                     "Date: \r\nFrom: bob\nReply-To: \r\nSubject: &&$~VANTRELMSG~$&&\r\nQLH%Note: at end",
                     false, [] {
                         HailEntry e{"", "&&$~VANTRELMSG~$&&", "bob", "", "Unknown", "at end"};
                         return e;
                     }()});
    cases.push_back({"tags are case-sensitive",
                     "date: x\r\nfrom: y\r\nSubject: &&$~VANTRELMSG~$&&\r\nql%ports: R:1 T:1 F:1\r\n", false,
                     [] {
                         HailEntry e{"Unknown", "&&$~VANTRELMSG~$&&", "Unknown", "No Reply-To address",
                                     "Unknown", "No note sent"};
                         return e;
                     }()});
    {
        // Each value is longer than its field: 200 characters become 79, 102 become 39 and 1500
        // become 1023, one less than 80, 40 and 1024. The rest of the mail is still read normally.
        const std::string longDate(200, 'd');
        const std::string longPorts = "R:" + std::string(100, '9');
        const std::string longNote(1500, 'n');
        cases.push_back(
            {"overlong values are cut to their fields",
             "Date: " + longDate + "\r\nSubject: &&$~VANTRELMSG~$&&1.1.1.1\r\nQL%Ports: " + longPorts +
                 "\r\nQLH%Note: " + longNote + "\r\n",
             false, [&] {
                 HailEntry e{std::string(79, 'd'),  "&&$~VANTRELMSG~$&&1.1.1.1", "Unknown",
                             "No Reply-To address", longPorts.substr(0, 39),     std::string(1023, 'n')};
                 return e;
             }()});
    }
    // The s suffix builds the string with its full length. As a plain literal the text would end
    // at the NUL, before the Subject line, and the case would test something else.
    cases.push_back(
        {"a NUL inside a value ends it", "From: bob\0hidden\r\nSubject: &&$~VANTRELMSG~$&&\r\n"s, false, [] {
             HailEntry e{"Unknown", "&&$~VANTRELMSG~$&&", "bob", "No Reply-To address",
                         "Unknown", "No note sent"};
             return e;
         }()});
    return cases;
}

TEST(HailParseTest, Table) {
    for (const auto& c : Cases()) {
        const HailReading reading = ReadHail(c.text);
        EXPECT_EQ(reading.legacySeen, c.legacySeen) << c.what;
        // This must stop the test on a difference, because the comparison below dereferences both
        // optionals after looking at only one.
        ASSERT_EQ(reading.entry.has_value(), c.entry.has_value()) << c.what;
        if (c.entry) {
            EXPECT_EQ(*reading.entry, *c.entry) << c.what;
        }
    }
}

TEST(HailParseTest, ParseHailFillsTheGivenSlotOnly) {
    std::array<HailEntry, 3> table{};
    bool legacy = false;
    // On success the result is the slot that was filled, so slot 1 gives 1 and slot 0 gives 0
    // further down. A result of -1 means that nothing was stored.
    EXPECT_EQ(ParseHail(Hail, table, 1, legacy), 1);
    EXPECT_EQ(table[1], BobsEntry());
    EXPECT_EQ(table[0], HailEntry{});
    EXPECT_EQ(table[2], HailEntry{});
    EXPECT_FALSE(legacy);

    // A slot outside the table stores nothing: the 101st hail of one check.
    EXPECT_EQ(ParseHail(Hail, table, 3, legacy), -1);
    // A negative slot is refused like one past the end; the table has three slots, 0 to 2.
    EXPECT_EQ(ParseHail(Hail, table, -1, legacy), -1);
    EXPECT_EQ(ParseHail("Subject: lunch\r\nmore text here", table, 0, legacy), -1);
    EXPECT_EQ(table[0], HailEntry{});

    // The flag is raised even though the text is not taken, so a caller has to look at it after a
    // result of -1 as well.
    EXPECT_EQ(ParseHail("Subject: &&$~QUILLETMSG~$&&1.2.3.4\r\n", table, 0, legacy), -1);
    EXPECT_TRUE(legacy);
    EXPECT_EQ(ParseHail(Hail, table, 0, legacy), 0);
    EXPECT_TRUE(legacy) << "a later hail does not clear the flag";
}

struct PortsCase {
    std::string ports;
    // With nullopt the text has no port list at all. A HailPorts with empty members means that the
    // list was there but incomplete.
    std::optional<HailPorts> expected;
};

TEST(HailParseTest, PortsByPosition) {
    // Each port is cut to four characters, so 123456 gives 1234. A space ends the first two, but
    // the third runs on to the end of the text before the cut, so "82 extra" becomes "82 e". An
    // empty text still gives a HailPorts, while "Unknown", the default for a missing tag, gives
    // none.
    const std::vector<PortsCase> cases = {
        {"R:6667 T:6667 F:21", HailPorts{"6667", "6667", "21"}},
        {"R:123456 T:7 F:98765", HailPorts{"1234", "7", "9876"}},
        {"Unknown", std::nullopt},
        {"", HailPorts{}},
        {"R:", HailPorts{}},
        {"R:80", HailPorts{"80", "", ""}},
        {"R:80 ", HailPorts{"80", "", ""}},
        {"R:80 T", HailPorts{"80", "", ""}},
        {"R:80 T:81", HailPorts{"80", "81", ""}},
        {"R:80 T:81 F", HailPorts{"80", "81", ""}},
        {"R:80 T:81 F:82 extra", HailPorts{"80", "81", "82 e"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadHailPorts(c.ports), c.expected) << c.ports;
}

TEST(HailParseTest, SenderAddressFollowsTheMarker) {
    EXPECT_EQ(HailSenderAddress("&&$~VANTRELMSG~$&&10.0.0.1"), "10.0.0.1");
    EXPECT_EQ(HailSenderAddress("&&$~VANTRELMSG~$&&"), "");
    // A Subject without the marker gives an empty address, the same result as a marker with
    // nothing behind it, so the two cannot be told apart here.
    EXPECT_EQ(HailSenderAddress("Unknown"), "");
}

}  // namespace
}  // namespace chat
