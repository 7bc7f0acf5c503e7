// SPDX-License-Identifier: MIT
#include "chat/notice/notice_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

namespace chat {
namespace {

using namespace std::chrono_literals;

// Runs small callables through a player and checks order, limits and shutdown from outside. Play
// hands over a callable and reports whether it was accepted; accepted ones run one at a time on a
// thread apart from the caller's. Promises set inside the callables tell the test how far that
// thread has got, and the results are compared after Stop.
TEST(NoticePlayer, PlaysNoticesInTheirOrderOnOneThreadOfItsOwn) {
    NoticePlayer player;
    std::mutex mutex;
    std::vector<int> played;
    std::set<std::thread::id> threads;
    std::promise<void> last;
    for (int n = 0; n < 5; ++n) {
        ASSERT_TRUE(player.Play([&, n] {
            std::lock_guard lock(mutex);
            played.push_back(n);
            threads.insert(std::this_thread::get_id());
            if (n == 4) last.set_value();
        }));
    }
    // Stop drops notices that are still waiting, so the fifth one has to be reached first;
    // otherwise the list could end early, for instance at 0, 1, 2.
    last.get_future().wait();
    player.Stop();
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2, 3, 4}));
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

// A notice pausing for an hour must not hold up the program's end.
TEST(NoticePlayer, StopCutsThePlayingPauseShortDropsTheWaitingAndRefusesNewNotices) {
    NoticePlayer player;
    std::promise<void> pausing;
    // Starts at -1 so that a pause never reached can be told from one cut short (0) or slept to
    // its end (1).
    std::atomic<int> pauseResult{-1};
    std::atomic<bool> laterRan{false};
    ASSERT_TRUE(player.Play([&] {
        pausing.set_value();
        pauseResult = player.Sleep(1h) ? 1 : 0;
    }));
    ASSERT_TRUE(player.Play([&] { laterRan = true; }));
    // Without this wait Stop could arrive before the first notice is under way, leaving no pause
    // to cut.
    pausing.get_future().wait();
    player.Stop();
    EXPECT_EQ(pauseResult.load(), 0);
    EXPECT_FALSE(laterRan.load());
    EXPECT_FALSE(player.Play([] {}));
    EXPECT_FALSE(player.Sleep(1h));
}

TEST(NoticePlayer, AFloodOfNoticesIsCutAtTheQueueLimit) {
    NoticePlayer player;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    ASSERT_TRUE(player.Play([&] {
        started.set_value();
        released.wait();
    }));
    // The blocking notice must have left the queue before the flood, or it would hold one of the
    // MaxWaiting places and the accepted count would fall one short.
    started.get_future().wait();
    std::atomic<int> ran{0};
    int accepted = 0;
    for (std::size_t n = 0; n < NoticePlayer::MaxWaiting + 10; ++n) {
        if (player.Play([&] { ++ran; })) ++accepted;
    }
    EXPECT_EQ(accepted, static_cast<int>(NoticePlayer::MaxWaiting));
    std::promise<void> drained;
    release.set_value();
    // The limit frees up as notices play.
    while (!player.Play([&] { drained.set_value(); })) std::this_thread::sleep_for(1ms);
    // Notices play in order, so once this last one runs, each accepted one before it has been
    // counted and Stop has none of them left to drop.
    drained.get_future().wait();
    player.Stop();
    EXPECT_EQ(ran.load(), accepted);
}

TEST(NoticePlayer, AStopWithNothingPlayedStartsNoThreadAndUsesTheOwnersWait) {
    NoticePlayer idle;
    bool waited = false;
    idle.Stop([&](const std::function<bool()>&) { waited = true; });
    EXPECT_FALSE(waited);  // no thread, nothing to wait for

    NoticePlayer player;
    std::promise<void> done;
    ASSERT_TRUE(player.Play([&] { done.set_value(); }));
    done.get_future().wait();
    // The owner's wait receives a check to poll and returns once that reports true.
    player.Stop([&](const std::function<bool()>& finished) {
        while (!finished()) std::this_thread::sleep_for(1ms);
        waited = true;
    });
    EXPECT_TRUE(waited);
}

}  // namespace
}  // namespace chat
