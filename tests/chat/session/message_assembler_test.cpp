// SPDX-License-Identifier: MIT
#include "chat/session/message_assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/session/wire_message.h"

namespace chat::wire {
namespace {

using namespace std::string_literals;

// Compared byte for byte, so a NUL kept inside an encrypted line counts; the NUL that ended the
// message is not part of it.
struct Expected {
    std::string bytes;
    // True where the message outgrew the limit: bytes then holds the part that fitted and the rest
    // was dropped.
    bool truncated = false;
};

struct AssemblyCase {
    const char* what;
    // Each string goes to Feed as one read, so where the text is split matters. Literals with a
    // NUL inside carry the s suffix; without it the string would stop at that NUL.
    std::vector<std::string> reads;
    std::vector<Expected> messages;
    bool partialLeft = false;
};

// Feed appends to got, so the result covers the whole sequence of reads, not just the last one.
std::vector<ReceivedMessage> FeedAll(MessageAssembler& assembler, const std::vector<std::string>& reads) {
    std::vector<ReceivedMessage> got;
    for (const std::string& read : reads) assembler.Feed(read, got);
    return got;
}

const std::string Full(MessageAssembler::MaxMessageText, 'x');  // the longest text that fits

std::vector<AssemblyCase> Cases() {
    return {
        {"one message in one read", {"1.2.3.4<A>hi\0"s}, {{"1.2.3.4<A>hi"}}},
        {"several messages in one read", {"a<A>1\0b<B>2\0c<C>3\0"s}, {{"a<A>1"}, {"b<B>2"}, {"c<C>3"}}},
        {"one message over many reads", {"1.2", ".3.4<A", ">hi", "\0"s}, {{"1.2.3.4<A>hi"}}},
        {"a read ending inside a message yields nothing for it", {"a<A>1\0b<B>"s}, {{"a<A>1"}}, true},
        {"the rest completes later with another message",
         {"x<A>he", "llo\0y<B>z\0"s},
         {{"x<A>hello"}, {"y<B>z"}}},
        {"a lone NUL is an empty message", {"\0"s}, {{""}}},
        {"no < and no >", {"just text\0"s}, {{"just text"}}},
        {"encrypted line keeps the NULs of its cipher",
         {"6.66.66.999<A>\x01\0\x02\0"s},
         {{"6.66.66.999<A>\x01\0\x02"s}}},
        {"a NUL in the cipher that ends a read ends the line",
         {"6.66.66.999<A>\x01\0"s, "\x02\0"s},
         {{"6.66.66.999<A>\x01"}, {"\x02"}}},
        {"encrypted line over several reads",
         {"6.66.66.9", "99<A>\x01\0\x02"s, "\x03\0"s},
         {{"6.66.66.999<A>\x01\0\x02\x03"s}}},
        {"line, then encrypted line in one read",
         {"a<A>1\0"
          "6.66.66.999<A>\0z\0"s},
         {{"a<A>1"}, {"6.66.66.999<A>\0z"s}}},
        {"encrypted prefix alone", {"6.66.66.999<\0"s}, {{"6.66.66.999<"}}},
        {"almost the prefix is a plain message", {"6.66.66.999\0b<B>2\0"s}, {{"6.66.66.999"}, {"b<B>2"}}},
        {"longest message fits whole", {Full + "\0"s + "a<A>1\0"s}, {{Full}, {"a<A>1"}}},
        {"longest message, its NUL in the next read", {Full, "\0a<A>1\0"s}, {{Full}, {"a<A>1"}}},
        {"one byte too long is cut and the rest dropped", {Full + "y\0a<A>1\0"s}, {{Full, true}, {"a<A>1"}}},
        {"overlong over many reads, dropped up to the next NUL",
         {std::string(1000, 'x'), std::string(1000, 'x'), std::string(1000, 'x'), std::string(1000, 'x'),
          std::string(1000, 'x'), "yy", "yy\0a<A>1\0"s},
         {{Full, true}, {"a<A>1"}}},
        {"overlong encrypted line is dropped to the end of its block",
         {"6.66.66.999<A>" + std::string(3000, '\0') + "q", std::string(3000, 'c') + "\0"s, "a<A>1\0"s},
         {{("6.66.66.999<A>" + std::string(3000, '\0') + "q" + std::string(3000, 'c')).substr(0, 4095), true},
          {"a<A>1"}}},
    };
}

TEST(MessageAssembler, CutsTheStreamIntoMessages) {
    for (const AssemblyCase& c : Cases()) {
        // A fresh assembler for each case, or the case that leaves a partial message would spoil
        // the next one.
        MessageAssembler assembler;
        const std::vector<ReceivedMessage> got = FeedAll(assembler, c.reads);
        // Must stop on a wrong count, since the loop indexes c.messages by the positions of got.
        ASSERT_EQ(got.size(), c.messages.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].bytes, c.messages[i].bytes) << c.what << " #" << i;
            EXPECT_EQ(got[i].truncated, c.messages[i].truncated) << c.what << " #" << i;
            EXPECT_LE(got[i].ByteCount(), MessageBufferSize) << c.what;
        }
        EXPECT_EQ(assembler.HasPartial(), c.partialLeft) << c.what;
    }
}

// The prefix with <A> is 14 bytes, the cipher 3 with its inner NUL, and the ending NUL makes 18.
TEST(MessageAssembler, ByteCountIncludesTheTerminator) {
    MessageAssembler assembler;
    const auto got = assembler.Feed("6.66.66.999<A>\x01\0\x02\0"s);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].ByteCount(), 18u);
    EXPECT_TRUE(IsEncryptedLine(got[0].bytes, got[0].ByteCount()));
}

TEST(MessageAssembler, ReadBoundariesDoNotChangePlainMessages) {
    // Each composed message brings its own ending NUL, so plain concatenation gives a valid stream
    // of five messages.
    const std::string stream =
        ComposeConnectingGreeting("Ann", "Ann A") + ComposeLine("10.0.0.5", "Ann", "hello") +
        ComposeControl("10.0.0.5", ControlDigits::EchoRequest) +
        ComposeOffer("10.0.0.5", "f.txt", OfferTail(9000)) + ComposeInformationReply("10.0.0.5", 21);
    MessageAssembler whole;
    const auto expected = whole.Feed(stream);
    ASSERT_EQ(expected.size(), 5u);
    // Step 1 makes every NUL a read of its own; the larger steps let a read end inside one message
    // or span two. Encrypted lines are left out because their end does depend on the reads.
    for (std::size_t step : {1u, 2u, 3u, 7u, 64u}) {
        MessageAssembler pieces;
        std::vector<ReceivedMessage> got;
        for (std::size_t at = 0; at < stream.size(); at += step) pieces.Feed(stream.substr(at, step), got);
        ASSERT_EQ(got.size(), expected.size()) << step;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].bytes, expected[i].bytes) << step;
        EXPECT_FALSE(pieces.HasPartial());
    }
}

TEST(MessageAssembler, ResetForgetsAPartialMessage) {
    MessageAssembler assembler;
    EXPECT_TRUE(assembler.Feed("a<A>half").empty());
    // Without the reset the next result would be "a<A>halfb<B>new".
    assembler.Reset();
    const auto got = assembler.Feed("b<B>new\0"s);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, "b<B>new");
}

}  // namespace
}  // namespace chat::wire
