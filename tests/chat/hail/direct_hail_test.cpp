// SPDX-License-Identifier: MIT
#include "chat/hail/direct_hail.h"

#include <gtest/gtest.h>

#include <thread>

namespace chat {
namespace {

// Covers direct hails from both ends: the pause picked by name, the zero-terminated message, the
// text shown for a received one, and reading it from a socket. The reader gathers chunks until one
// ends with a zero byte or the buffer is full; a close, time-out or cancel before that yields
// nothing, even if some text arrived. The socket tests run over a real loopback connection.
TEST(DirectHailTextTest, TheNameDecidesThePause) {
    EXPECT_EQ(DirectHailPauseMs("*lan box"), 1000);
    EXPECT_EQ(DirectHailPauseMs("#far box"), 5000);
    EXPECT_EQ(DirectHailPauseMs(""), 5000);
}

TEST(DirectHailTextTest, TheMessageIsTheNameAndOneZeroByte) {
    EXPECT_EQ(DirectHailMessage("Ann"), std::string("Ann\0", 4));
    EXPECT_EQ(DirectHailMessage(""), std::string("\0", 1));
}

// Each control character becomes one blank, so \r\n turns into two and the length is kept. 0x7F
// counts as control, while 0xEB stays.
TEST(DirectHailTextTest, ShownTextEndsAtTheZeroAndBlanksControlCharacters) {
    const struct {
        std::string received;
        std::string shown;
    } cases[] = {
        {std::string("Ann\0", 4), "Ann"},
        {std::string("Ann\0rest", 8), "Ann"},
        {"no zero at all", "no zero at all"},
        {"bell\a esc\x1b[1m\r\n", "bell  esc [1m  "},
        {"del\x7f", "del "},
        {"Zo\xeb", "Zo\xeb"},  // Latin-1 letters stay
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DirectHailShownText(c.received), c.shown) << c.received;
    EXPECT_EQ(DirectHailCallerText(std::string("Ann\0", 4), "10.0.0.2"), "Ann : 10.0.0.2");
}

TEST(DirectHailTextTest, TheSecondCopyGetsThisSidesPortsCrossed) {
    EXPECT_EQ(CrossedHailArgument("10.0.0.2", 6668, 6667, 21), "10.0.0.2@6668@6667@21");
}

// A connected pair on loopback: the listener's side and the caller's side.
class ReadDirectHailTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(listening_.Open());
        // Port 0 lets the system pick a free port, which LocalPort then reports, so parallel runs
        // don't collide.
        ASSERT_TRUE(listening_.Bind(net::LoopbackAddress, 0));
        ASSERT_TRUE(listening_.Listen(1));
        ASSERT_TRUE(caller_.Open());
        // The connection completes in the listen queue, so one thread can connect first and accept
        // afterwards.
        ASSERT_EQ(caller_.Connect(net::LoopbackAddress, listening_.LocalPort()), net::IoStatus::Ok);
        ASSERT_EQ(listening_.Accept(accepted_, nullptr), net::IoStatus::Ok);
    }
    net::CancellableSocket listening_, caller_, accepted_;
};

TEST_F(ReadDirectHailTest, ReadsUpToTheChunkThatEndsWithZero) {
    std::jthread send([this] {
        caller_.SendAll("An");
        // The pause makes it likely that the two parts arrive as separate chunks, which the reader
        // has to join.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        caller_.SendAll(std::string("n\0", 2));
    });
    EXPECT_EQ(ReadDirectHail(accepted_, 5000), std::string("Ann\0", 4));
}

TEST_F(ReadDirectHailTest, ALongTextIsCutAtTheBuffer) {
    std::jthread send([this] { caller_.SendAll(std::string(20000, 'A')); });
    const auto text = ReadDirectHail(accepted_, 5000);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, std::string(DirectHailBufferSize, 'A'));
    // This has to happen before send leaves scope, because the jthread destructor waits for its
    // thread.
    accepted_.Close();  // the caller's send ends
}

TEST_F(ReadDirectHailTest, ACallerThatClosesWithoutZeroGetsNothing) {
    caller_.SendAll("half");
    caller_.Close();
    EXPECT_EQ(ReadDirectHail(accepted_, 5000), std::nullopt);
}

TEST_F(ReadDirectHailTest, ASilentCallerIsDroppedAtTheTimeOut) {
    caller_.SendAll("half");
    // The four bytes received are discarded, not returned as a short text.
    EXPECT_EQ(ReadDirectHail(accepted_, 200), std::nullopt);
}

TEST_F(ReadDirectHailTest, ACancelEndsTheRead) {
    std::jthread cancel([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        accepted_.Cancel();
    });
    // The limit is far longer than the 50 ms delay, so a prompt return comes from the cancel and
    // not from the time-out.
    EXPECT_EQ(ReadDirectHail(accepted_, 60000), std::nullopt);
}

}  // namespace
}  // namespace chat
