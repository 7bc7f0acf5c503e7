// SPDX-License-Identifier: MIT
#include "shared/mail/multiline_reply.h"

#include <gtest/gtest.h>

#include "tests/support/mail_printers.h"
#include "tests/support/scripted_mail_link.h"

namespace mail {
namespace {

using testsupport::FakeClock;
using testsupport::MailScript;
using testsupport::ScriptedMailLink;
using testsupport::Server;

// A link that has the server's bytes ready (one per read with split).
struct Reading {
    // Members are built in the order they are declared, and the link is built with the clock, so
    // the clock has to stay first.
    FakeClock clock;
    ScriptedMailLink link;
    Reading(std::string bytes, bool split = false)
        : link(clock, MailScript{.events = {Server(std::move(bytes))}, .loopback = true, .split = split}) {
        // Connecting here lets each test start with its first read.
        link.Connect({"127.0.0.1", 110});
    }
};

TEST(ReadMultilineReply, EndsAtTheDotLineWhereverTheBytesWereSplit) {
    // The line after the dot line belongs to another reply. It shows whether the read stops in
    // time or takes too much.
    const std::string reply = "Subject: x\r\n..dot\r\n.\r\nnext\r\n";
    for (const bool split : {false, true}) {
        Reading r(reply, split);
        MultilineReply body;
        ASSERT_TRUE(ReadMultilineReply(r.link, {}, body));
        EXPECT_EQ(body.text, "Subject: x\r\n.dot\r\n");
        EXPECT_FALSE(body.cut);
        // This counts bytes of the wire, with the stuffed dot and the dot line: 12 + 7 + 3 = 22.
        // The text kept is only 18 bytes long.
        EXPECT_EQ(body.received, 22u);
        // The next reply starts where this one ended.
        std::string line;
        ASSERT_TRUE(r.link.ReadLine(line));
        EXPECT_EQ(line, "next");
    }
}

TEST(ReadMultilineReply, LimitsOnLinesAndOnWhatIsKept) {
    const struct {
        const char* name;
        std::string reply;
        // In order: the longest line, the bytes of text kept, and the bytes of the whole reply.
        MultilineLimits limits;
        std::string text;
        // Set both when a line was shortened and when whole lines were dropped; longLine tells the
        // two apart.
        bool cut;
        bool longLine;  // a line over maxLine, not only lines dropped
    } cases[] = {
        {"a long line keeps its start",
         "abcdefghij\r\nok\r\n.\r\n",
         {4, 100, 1000},
         "abcd\r\nok\r\n",
         true,
         true},
        {"a line of exactly the limit with its CR",
         "abcd\r\n.\r\n",
         {4, 100, 1000},
         "abcd\r\n",
         false,
         false},
        {"a line without CR", "abcd\n.\n", {4, 100, 1000}, "abcd\r\n", false, false},
        {"whole lines up to keep, the rest dropped",
         "aaa\r\nbbb\r\nccc\r\nd\r\n.\r\n",
         {100, 10, 1000},
         "aaa\r\nbbb\r\n",
         true,
         false},
        {"a dot line that is cut never ends the reply",
         ".\x01\x02\x03\x04\r\nz\r\n.\r\n",
         {1, 100, 1000},
         ".\r\nz\r\n",
         true,
         true},
        {"an empty reply", ".\r\n", {}, "", false, false},
    };
    for (const auto& c : cases) {
        // The extra line stands for the next reply. Reading it afterwards proves that dropped
        // lines and the rest of long ones were still taken off the link up to the real dot line.
        Reading r(c.reply + "+OK after\r\n", true);
        MultilineReply body;
        ASSERT_TRUE(ReadMultilineReply(r.link, c.limits, body)) << c.name;
        // With 10 bytes to keep, "aaa" and "bbb" take 5 each with their line ends and fill it, so
        // "ccc" and "d" are dropped. With a longest line of 1, the line of a dot and four control
        // bytes is kept as ".", yet reading goes on to the real end.
        EXPECT_EQ(body.text, c.text) << c.name;
        EXPECT_EQ(body.cut, c.cut) << c.name;
        EXPECT_EQ(body.longLine, c.longLine) << c.name;
        std::string line;
        ASSERT_TRUE(r.link.ReadLine(line)) << c.name;
        EXPECT_EQ(line, "+OK after") << c.name;
    }
}

// A reply over the total (an endless one, or a line without end) is given
// up: the connection is closed, since its place in the dialogue is lost.
TEST(ReadMultilineReply, AReplyOverTheTotalEndsTheFetchAndTheConnection) {
    // Both replies pass the total of 1000: one is a single line of 5000 bytes, the other has a
    // complete line of 200 before its 4000.
    for (const std::string& endless :
         {std::string(5000, 'x'), std::string(200, 'y') + "\r\n" + std::string(4000, 'z')}) {
        Reading r(endless + "\r\n.\r\n");
        MultilineReply body;
        const MailStatus status = ReadMultilineReply(r.link, {100, 100, 1000}, body);
        EXPECT_EQ(status.error, MailError::ReplyTooLong);
        EXPECT_FALSE(r.link.IsOpen());
        // The limit on kept text holds for a failed read as well.
        EXPECT_LE(body.text.size(), 100u);
    }
}

TEST(ReadMultilineReply, ASilentServerEndsTheReadWithTheTimeOut) {
    // There is no dot line, so after "line" the reader waits for more until the time-out set
    // below.
    Reading r("line\r\n");
    r.link.SetTimeout(700);
    MultilineReply body;
    EXPECT_EQ(ReadMultilineReply(r.link, {}, body).error, MailError::TimedOut);
    // Lines that came before the failure stay in the result, so a caller has to look at the status
    // and not at the text to know whether the reply is whole.
    EXPECT_EQ(body.text, "line\r\n");
    EXPECT_EQ(r.clock.Now().count(), 700);
}

}  // namespace
}  // namespace mail
