// SPDX-License-Identifier: MIT
#include "shared/multiline_reply.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int Feed(MultilineReply& reply, const std::vector<std::string>& chunks) {
    int result = 0;
    for (const std::string& chunk : chunks) {
        result = CollectMultilineReply(reply, chunk);
        if (result == -1) break;
    }
    return result;
}

std::string Lines(std::size_t totalLength, char fill = 'a') {
    // Header-like lines of 40 characters ending in CR LF, cut to totalLength.
    std::string text;
    while (text.size() < totalLength) text += std::string(38, fill) + "\r\n";
    text.resize(totalLength);
    return text;
}

TEST(CollectMultilineReply, TerminatorSplitAcrossChunksCompletesTheReply) {
    const std::string reply = "+OK\r\nSubject: hi\r\nFrom: a@b\r\n.\r\n";
    // Every way of splitting the reply in two (and in three) gives the same text.
    for (std::size_t cut = 1; cut < reply.size(); ++cut) {
        MultilineReply r;
        EXPECT_EQ(CollectMultilineReply(r, reply.substr(0, cut)), static_cast<int>(cut));
        EXPECT_EQ(CollectMultilineReply(r, reply.substr(cut)), -1) << "split at " << cut;
        EXPECT_EQ(r.Text(), reply);
        EXPECT_FALSE(r.WasCut());
    }
    MultilineReply r;
    EXPECT_EQ(Feed(r, {"+OK\r\nA: b\r\n", "\r", "\n", ".", "\r", "\n"}), -1);
    EXPECT_EQ(r.Text(), "+OK\r\nA: b\r\n\r\n.\r\n");
}

TEST(CollectMultilineReply, DotLinesThatAreNotTheTerminatorDoNotEndIt) {
    MultilineReply r;
    EXPECT_GT(Feed(r, {"+OK\r\n..\r\n", ".x\r\n", "a.\r\n"}), 0);
    EXPECT_FALSE(r.Complete());
    EXPECT_EQ(CollectMultilineReply(r, ".\r\n"), -1);
}

TEST(CollectMultilineReply, LongReplyIsCutAt4091AndClosedWithCrLf) {
    MultilineReply r;
    // One chunk far longer than the limit: appending stops at 4092.
    std::string text = "+OK\r\n" + Lines(6000, 'h').substr(0, 4087) + "xyz" + Lines(2000) + "\r\n.\r\n";
    EXPECT_EQ(CollectMultilineReply(r, text), -1);
    EXPECT_TRUE(r.WasCut());
    EXPECT_EQ(r.Position(), 4094);
    EXPECT_EQ(r.Text().substr(0, 4092), text.substr(0, 4092));
    EXPECT_EQ(r.Text().substr(4092), "\r\n");
}

TEST(CollectMultilineReply, ChunkEndingAt4091IsClosedThere) {
    MultilineReply r;
    const std::string text = Lines(4091, 'q');  // ends in the middle of a line ("...qqq")
    ASSERT_EQ(text.back(), 'q');
    EXPECT_EQ(CollectMultilineReply(r, text.substr(0, 4000)), 4000);
    EXPECT_EQ(CollectMultilineReply(r, text.substr(4000)), -1);
    EXPECT_EQ(r.Text(), text + "\r\n");
}

TEST(CollectMultilineReply, ClosingAddsNoCrLfBehindAPartialTerminator) {
    // The closing rule looks at the last three characters: third-last CR,
    // second-last LF or last "." leave the text as it is.
    struct Case {
        std::string tail;
        bool crlfAdded;
    };
    const Case cases[] = {{"abc", true},  {"\r\n.", false}, {"a\r\n", true},   {"\rab", false},
                          {"ab.", false}, {"a\n\r", false}, {"\n\n\n", false}, {"ab\r", true}};
    for (const Case& c : cases) {
        MultilineReply r;
        const std::string text = Lines(4091 - 3) + c.tail;
        EXPECT_EQ(CollectMultilineReply(r, text), -1);
        EXPECT_EQ(r.Text(), c.crlfAdded ? text + "\r\n" : text)
            << "tail " << ::testing::PrintToString(c.tail);
    }
}

TEST(CollectMultilineReply, StaleBytesOfAnEarlierReplyNeverReappear) {
    MultilineReply r;
    const std::string longReply = "+OK\r\n" + Lines(3000, 'L') + "\r\n.\r\n";
    EXPECT_EQ(Feed(r, {longReply.substr(0, 1500), longReply.substr(1500)}), -1);
    EXPECT_EQ(r.Text(), longReply);

    // The caller empties the collection before the next reply...
    r.Clear();
    EXPECT_EQ(Feed(r, {"+OK\r\n", "S: x\r\n.\r\n"}), -1);
    EXPECT_EQ(r.Text(), "+OK\r\nS: x\r\n.\r\n");

    // ...and a caller that forgets still starts the next reply from empty.
    EXPECT_EQ(Feed(r, {"+OK\r\n.\r\n"}), -1);
    EXPECT_EQ(r.Text(), "+OK\r\n.\r\n");
}

TEST(CollectMultilineReply, RestOfACutReplyIsSkippedNotTakenAsTheNextReply) {
    MultilineReply r;
    const std::string first = "+OK\r\n" + Lines(5000, 'F') + "\r\n.\r\n";
    // The first chunk carries 4500 characters: the cut falls inside it.
    EXPECT_EQ(CollectMultilineReply(r, first.substr(0, 4500)), -1);
    EXPECT_TRUE(r.RestPending());
    r.Clear();
    // The rest of the first reply and the next reply share a chunk.
    const std::string second = "+OK\r\nSubject: second\r\n.\r\n";
    EXPECT_EQ(Feed(r, {first.substr(4500, 300), first.substr(4800) + second.substr(0, 7), second.substr(7)}),
              -1);
    EXPECT_FALSE(r.RestPending());
    EXPECT_EQ(r.Text(), second);
}

TEST(CollectMultilineReply, TerminatorStraddlingTheCutEndsTheRest) {
    MultilineReply r;
    // The reply's own terminator begins in the last characters that fit.
    const std::string first = Lines(4090 - 2) + "\r\n." + "\r\n";
    ASSERT_EQ(first.size(), 4093u);
    EXPECT_EQ(CollectMultilineReply(r, first.substr(0, 4092)), -1);
    EXPECT_TRUE(r.RestPending());
    EXPECT_EQ(CollectMultilineReply(r, first.substr(4092) + "+OK\r\n.\r\n"), -1);
    EXPECT_EQ(r.Text(), "+OK\r\n.\r\n");
}

TEST(CloseMultilineReply, SilentServerClosesWhatWasGathered) {
    MultilineReply r;
    EXPECT_EQ(CollectMultilineReply(r, "+OK\r\nSubject: half a li"), 23);
    CloseMultilineReply(r);
    EXPECT_TRUE(r.Complete());
    EXPECT_TRUE(r.WasCut());
    EXPECT_FALSE(r.RestPending());
    EXPECT_EQ(r.Text(), "+OK\r\nSubject: half a li\r\n");
}

TEST(CloseMultilineReply, SilenceBeforeAnyCharacterGivesALineEndOnly) {
    // Fewer than three characters gathered: the rule never looks before the
    // start of the collection.
    const std::pair<std::string, std::string> cases[] = {
        {"", "\r\n"}, {"+", "+\r\n"}, {".", "."}, {"\n", "\n\r\n"}};
    for (const auto& [gathered, expected] : cases) {
        MultilineReply r;
        CollectMultilineReply(r, gathered);
        CloseMultilineReply(r);
        EXPECT_EQ(r.Text(), expected);
    }
}

TEST(CloseMultilineReply, CompleteReplyIsLeftAlone) {
    MultilineReply r;
    EXPECT_EQ(CollectMultilineReply(r, "+OK\r\n.\r\n"), -1);
    CloseMultilineReply(r);
    EXPECT_EQ(r.Text(), "+OK\r\n.\r\n");
    EXPECT_FALSE(r.WasCut());
}

}  // namespace
