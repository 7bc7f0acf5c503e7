// SPDX-License-Identifier: MIT
#include "chat/hail/hail_text.h"

#include <gtest/gtest.h>

#include "chat/hail/hail_parse.h"

namespace chat {
namespace {

// Checks the text of an outgoing hail, from its single pieces to the whole mail. BuildHailText
// turns a HailTextInputs into headers, port line, note line and the closing dot line, with the
// date, the Message-ID and the note each made by a function tested on its own as well.
// SendmailInput converts that text for a local program, and the final test feeds it to ReadHail to
// show that writer and reader agree. Time and token are fixed inputs, which allows comparison byte
// for byte.
constexpr std::time_t Wed16Dec2026 = 1797421580;  // 2026-12-16 11:46:20 UTC

// Ports, note and bareCr keep the defaults of HailTextInputs. The tests start from this and change
// only what they are about.
HailTextInputs DefaultInputs() {
    HailTextInputs in;
    in.senderAddress = "10.0.0.5";
    in.smtpAddress = "ann@example.org";
    in.date = Wed16Dec2026;
    // The offset is in minutes, so 60 turns 11:46:20 UTC into 12:46:20 +0100 in the expected
    // texts.
    in.utcOffsetMinutes = 60;
    in.messageIdToken = "vantrel.6772f0ac.00000000000000ff";
    return in;
}

TEST(HailTextTest, DefaultSettingsGiveThisTextByteForByte) {
    // The order of the lines is part of the check. The domain in the Message-ID is the part of the
    // SMTP address behind the @, and the lone dot is what ends the mail text in SMTP.
    const std::string expected =
        "Subject: &&$~VANTRELMSG~$&&10.0.0.5\r\n"
        "Date: Wed, 16 Dec 2026 12:46:20 +0100\r\n"
        "From: ann@example.org\r\n"
        "Message-ID: <vantrel.6772f0ac.00000000000000ff@example.org>\r\n"
        "\r\n"
        "QL%Ports: R:6667 T:6667 F:21\r\n"
        "QLH%Note: " +
        std::string(DefaultHailNote) +
        "\r\n"
        "\r\n"
        "\r\n"
        ".\r\n";
    EXPECT_EQ(BuildHailText(DefaultInputs()), expected);
}

TEST(HailTextTest, ReplyToLineFollowsTheSubjectWhenNameAndAddressAreSet) {
    HailTextInputs in = DefaultInputs();
    in.replyToAddress = "ann@home.example";
    in.replyToName = "Ann B.";
    in.receivePort = 7000;
    in.transmitPort = 7001;
    in.filePort = 2121;
    in.note = "Call me";
    // Without a sender address the Subject ends right behind the marker, which the reader accepts
    // as well.
    in.senderAddress.clear();
    const std::string expected =
        "Subject: &&$~VANTRELMSG~$&&\r\n"
        "Reply-To: <ann@home.example> (Ann B.)\r\n"
        "Date: Wed, 16 Dec 2026 12:46:20 +0100\r\n"
        "From: ann@example.org\r\n"
        "Message-ID: <vantrel.6772f0ac.00000000000000ff@example.org>\r\n"
        "\r\n"
        "QL%Ports: R:7000 T:7001 F:2121\r\n"
        "QLH%Note: Call me\r\n"
        "\r\n"
        "\r\n"
        ".\r\n";
    EXPECT_EQ(BuildHailText(in), expected);
}

TEST(HailTextTest, ReplyToNeedsBothNameAndAddress) {
    // Each pair leaves one half empty. Either gap must drop the whole line, so no header with
    // empty brackets is written.
    for (auto [address, name] : {std::pair{"a@b.example", ""}, std::pair{"", "Ann"}}) {
        HailTextInputs in = DefaultInputs();
        in.replyToAddress = address;
        in.replyToName = name;
        EXPECT_EQ(BuildHailText(in).find("Reply-To"), std::string::npos) << address << "|" << name;
    }
}

TEST(HailTextTest, WithoutSmtpAddressNoFromLineAndAPlaceholderDomain) {
    HailTextInputs in = DefaultInputs();
    in.smtpAddress.clear();
    const std::string text = BuildHailText(in);
    EXPECT_EQ(text.find("From: "), std::string::npos);
    // A Message-ID needs something behind its @ even when no address is set, so a fixed name takes
    // the place of the domain.
    EXPECT_NE(text.find("Message-ID: <vantrel.6772f0ac.00000000000000ff@vantrel.invalid>\r\n"),
              std::string::npos);
}

TEST(HailTextTest, HeaderValuesStayOnTheirLine) {
    HailTextInputs in = DefaultInputs();
    in.replyToName = "Ann\r\nBcc: eve@example.org";
    in.replyToAddress = "ann@x.example";
    const std::string text = BuildHailText(in);
    // CR and LF each become one space, hence the two spaces before "Bcc:". Were they kept, the
    // rest of the name would become a header line of its own and add a recipient.
    EXPECT_NE(text.find("Reply-To: <ann@x.example> (Ann  Bcc: eve@example.org)\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
}

struct NoteCase {
    const char* what;
    std::string note;
    BareCr bareCr;
    std::string line;
};

TEST(HailTextTest, NoteLine) {
    // LF is removed in both modes; only the treatment of CR differs. The default text replaces a
    // note that is empty from the start, not one that becomes empty when its line breaks are
    // removed, so "\n\n" gives an empty line.
    const std::vector<NoteCase> cases = {
        {"empty gives the default", "", BareCr::Blank, std::string(DefaultHailNote)},
        {"line breaks: LF removed, CR blanked", "one\r\ntwo\nthree", BareCr::Blank, "one twothree"},
        {"line breaks: CR kept", "one\r\ntwo", BareCr::Keep, "one\rtwo"},
        {"only LF gives an empty note line", "\n\n", BareCr::Blank, ""},
        {"cut to 1023 characters", std::string(2000, 'x'), BareCr::Blank, std::string(1023, 'x')},
    };
    for (const auto& c : cases) EXPECT_EQ(HailNoteLine(c.note, c.bareCr), c.line) << c.what;
}

TEST(HailTextTest, NoLineButTheLastBeginsWithADot) {
    HailTextInputs in = DefaultInputs();
    in.note = ".hidden\r\n.end\r\n.";
    // Keep is the harder mode here: the CRs stay in the note, so the dots stand directly behind a
    // CR. They still do not begin a line, because the LFs are gone.
    in.bareCr = BareCr::Keep;
    const std::string text = BuildHailText(in);
    ASSERT_TRUE(text.ends_with("\r\n.\r\n"));
    // Cuts off the closing dot line, which is 3 characters long, so that the search sees only the
    // lines before it. A dot at the start of one of those could end the mail early.
    const std::string body = text.substr(0, text.size() - 3);
    EXPECT_EQ(body.find("\r\n."), std::string::npos);
    EXPECT_NE(text.find("QLH%Note: .hidden\r.end\r.\r\n"), std::string::npos);
}

TEST(HailTextTest, MailDates) {
    EXPECT_EQ(FormatMailDate(Wed16Dec2026, 0), "Wed, 16 Dec 2026 11:46:20 +0000");
    // 330 minutes west is 5 hours 30, so 11:46:20 becomes 06:16:20. The sign applies to hours and
    // minutes together.
    EXPECT_EQ(FormatMailDate(Wed16Dec2026, -330), "Wed, 16 Dec 2026 06:16:20 -0530");
    // In UTC this is the last second of 29 February 2000. The offset of one hour moves the day,
    // the month and the weekday, and the day is printed without a leading zero.
    EXPECT_EQ(FormatMailDate(951868799, 60), "Wed, 1 Mar 2000 00:59:59 +0100");
    EXPECT_EQ(FormatMailDate(0, 0), "Thu, 1 Jan 1970 00:00:00 +0000");
}

TEST(HailTextTest, MessageIds) {
    // Both numbers are written in hex with leading zeros, the second over 16 digits, so 255 ends
    // in ff.
    EXPECT_EQ(MessageIdToken(0x6772f0ac, 255), "vantrel.6772f0ac.00000000000000ff");
    EXPECT_EQ(MessageId("t", "ann@mail.example.org"), "<t@mail.example.org>");
    EXPECT_EQ(MessageId("t", "ann"), "<t@vantrel.invalid>");
    // A space or ">" in the domain would break the form of the Message-ID, so the placeholder is
    // used just as for an address without an @.
    EXPECT_EQ(MessageId("t", "ann@exa mple>"), "<t@vantrel.invalid>");
}

TEST(HailTextTest, SendmailInputHasLfLinesAndNoEndLine) {
    HailTextInputs in = DefaultInputs();
    in.note = "hi";
    // The dot line belongs to the SMTP dialogue. A program reading standard input gets the end of
    // the text from the end of the input, so only the lines before the dot are passed on.
    EXPECT_EQ(SendmailInput(BuildHailText(in)),
              "Subject: &&$~VANTRELMSG~$&&10.0.0.5\n"
              "Date: Wed, 16 Dec 2026 12:46:20 +0100\n"
              "From: ann@example.org\n"
              "Message-ID: <vantrel.6772f0ac.00000000000000ff@example.org>\n"
              "\n"
              "QL%Ports: R:6667 T:6667 F:21\n"
              "QLH%Note: hi\n"
              "\n"
              "\n");
}

// What a POP3 server hands back for a hail this program wrote: the server's
// own headers in front, the text, cut after the body's first lines.
TEST(HailTextTest, WrittenHailReadsBack) {
    HailTextInputs in = DefaultInputs();
    in.replyToAddress = "ann@home.example";
    in.replyToName = "Ann";
    in.note = "two\r\nlines";
    std::string text = BuildHailText(in);
    text = "Return-Path: <ann@example.org>\r\nReceived: from x (x [127.0.0.1]) by y; Wed, 16 Dec 2026\r\n" +
           text.substr(0, text.size() - 3);
    const HailReading reading = ReadHail(text);
    ASSERT_TRUE(reading.entry);
    EXPECT_EQ(reading.entry->Date, "Wed, 16 Dec 2026 12:46:20 +0100");
    EXPECT_EQ(reading.entry->From, "ann@example.org");
    EXPECT_EQ(reading.entry->Subject, "&&$~VANTRELMSG~$&&10.0.0.5");
    EXPECT_EQ(reading.entry->ReplyTo, "<ann@home.example> (Ann)");
    EXPECT_EQ(reading.entry->Ports, "R:6667 T:6667 F:21");
    // The CR of the note became a space and the LF was removed on writing, so the two lines come
    // back as one.
    EXPECT_EQ(reading.entry->Note, "two lines");
    EXPECT_EQ(HailSenderAddress(reading.entry->Subject), "10.0.0.5");
}

}  // namespace
}  // namespace chat
