// SPDX-License-Identifier: MIT
#include "chat/direct_hail/direct_hail.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace chat {
namespace {

TEST(DirectHailTextTest, TheNameDecidesThePause) {
    EXPECT_EQ(DirectHailPauseMs("*lan box"), 1000);
    EXPECT_EQ(DirectHailPauseMs("#far box"), 5000);
    EXPECT_EQ(DirectHailPauseMs(""), 5000);
}

TEST(DirectHailTextTest, TheMessageIsTheNameAndOneZeroByte) {
    EXPECT_EQ(DirectHailMessage("Ann"), std::string("Ann\0", 4));
    EXPECT_EQ(DirectHailMessage(""), std::string("\0", 1));
}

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
        ASSERT_TRUE(listening_.Bind(net::LoopbackAddress, 0));
        ASSERT_TRUE(listening_.Listen(1));
        ASSERT_TRUE(caller_.Open());
        ASSERT_EQ(caller_.Connect(net::LoopbackAddress, listening_.LocalPort()), net::IoStatus::Ok);
        ASSERT_EQ(listening_.Accept(accepted_, nullptr), net::IoStatus::Ok);
    }
    net::CancellableSocket listening_, caller_, accepted_;
};

TEST_F(ReadDirectHailTest, ReadsUpToTheChunkThatEndsWithZero) {
    std::jthread send([this] {
        caller_.SendAll("An");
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
    accepted_.Close();  // the caller's send ends
}

TEST_F(ReadDirectHailTest, ACallerThatClosesWithoutZeroGetsNothing) {
    caller_.SendAll("half");
    caller_.Close();
    EXPECT_EQ(ReadDirectHail(accepted_, 5000), std::nullopt);
}

TEST_F(ReadDirectHailTest, ASilentCallerIsDroppedAtTheTimeOut) {
    caller_.SendAll("half");
    EXPECT_EQ(ReadDirectHail(accepted_, 200), std::nullopt);
}

TEST_F(ReadDirectHailTest, ACancelEndsTheRead) {
    std::jthread cancel([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        accepted_.Cancel();
    });
    EXPECT_EQ(ReadDirectHail(accepted_, 60000), std::nullopt);
}

}  // namespace
}  // namespace chat

namespace chat {
namespace {

// A port nobody listens on at the moment.
int FreePort() {
    net::CancellableSocket probe;
    probe.Open();
    probe.Bind(net::LoopbackAddress, 0);
    return probe.LocalPort();
}

// What the listener reported, for the test thread to wait on.
struct ListenerLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, std::string>> hails;
    bool active = false;

    DirectHailListenerEffects Effects() {
        DirectHailListenerEffects fx;
        fx.localAddress = [] { return std::string("127.0.0.1"); };
        fx.setActive = [this](bool on) {
            std::lock_guard lock(mutex);
            active = on;
            changed.notify_all();
        };
        fx.enabled = [] { return true; };
        fx.hailed = [this](const std::string& text, const std::string& peer) {
            std::lock_guard lock(mutex);
            hails.emplace_back(text, peer);
            changed.notify_all();
        };
        return fx;
    }
    template <class Pred>
    bool WaitFor(Pred pred) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), pred);
    }
};

TEST(DirectHailWorkersTest, AHailReachesTheListenerAndTheSenderReportsIt) {
    const int port = FreePort();
    ListenerLog log;
    DirectHailListener listener(port, log.Effects());
    ASSERT_TRUE(log.WaitFor([&] { return log.active; }));

    std::mutex mutex;
    std::vector<NoticeCode> notices;
    std::string noticeHost;
    DirectHailSendEffects fx;
    fx.resolve = [](const std::string& host) { return net::ParseDotted(host); };
    fx.setNoticeHost = [&](const std::string& host) {
        std::lock_guard lock(mutex);
        noticeHost = host;
    };
    fx.startNotice = [&](NoticeCode code) {
        std::lock_guard lock(mutex);
        notices.push_back(code);
    };
    {
        DirectHailSender sender({"*Ann", "127.0.0.1", port, "Ann"}, fx);
        ASSERT_TRUE(log.WaitFor([&] { return !log.hails.empty(); }));
        EXPECT_EQ(log.hails.front(),
                  (std::pair<std::string, std::string>{std::string("Ann\0", 4), "127.0.0.1"}));
        while (!sender.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(notices, std::vector<NoticeCode>{NoticeCode::DirectHailSent});
    EXPECT_EQ(noticeHost, "127.0.0.1");
}

TEST(DirectHailWorkersTest, NobodyListeningGivesNotMonitoring) {
    std::atomic<int> notice{-1};
    DirectHailSendEffects fx;
    fx.resolve = [](const std::string& host) { return net::ParseDotted(host); };
    fx.startNotice = [&](NoticeCode code) { notice = static_cast<int>(code); };
    DirectHailSender sender({"*Bob", "127.0.0.1", FreePort(), "Ann"}, fx);
    while (!sender.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(notice, static_cast<int>(NoticeCode::NotMonitoring));
}

TEST(DirectHailWorkersTest, AStopEndsTheWorkersAtOnceAndReportsNothing) {
    const int port = FreePort();
    ListenerLog log;
    auto listener = std::make_unique<DirectHailListener>(port, log.Effects());
    ASSERT_TRUE(log.WaitFor([&] { return log.active; }));
    // A caller that holds the line: the listener is inside its read.
    net::CancellableSocket caller;
    ASSERT_TRUE(caller.Open());
    ASSERT_EQ(caller.Connect(net::LoopbackAddress, port), net::IoStatus::Ok);
    caller.SendAll("half");
    std::atomic<bool> reported{false};
    DirectHailSendEffects fx;
    fx.resolve = [](const std::string& host) { return net::ParseDotted(host); };
    fx.startNotice = [&](NoticeCode) { reported = true; };
    auto sender =
        std::make_unique<DirectHailSender>(DirectHailTarget{"#Far", "127.0.0.1", FreePort(), "Ann"}, fx);
    listener.reset();  // stops and joins, well before the read's time-out
    sender.reset();    // stops during its 5 s pause
    EXPECT_FALSE(reported);
    EXPECT_FALSE(log.active);
    EXPECT_TRUE(log.hails.empty());
}

}  // namespace
}  // namespace chat
