// SPDX-License-Identifier: MIT
#include "shared/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "shared/worker_list.h"

namespace {

using namespace std::chrono_literals;

// A worker that blocks until it is stopped, as one blocked on a socket does
// until its stop callback cancels the socket.
class Blocked {
public:
    explicit Blocked(std::atomic<int>& ended) : ended_(ended) {}
    void RequestStop() { worker_.RequestStop(); }
    bool Finished() const { return worker_.Finished(); }
    void StopAndJoin(const Worker::Wait& wait) { worker_.StopAndJoin(wait); }

private:
    std::atomic<int>& ended_;
    std::mutex mutex_;
    std::condition_variable_any cv_;
    // Declared last so that the mutex and condition variable exist before the body can run, and
    // are destroyed only after the worker is gone.
    Worker worker_{[this](std::stop_token stop) {
        std::unique_lock lock(mutex_);
        // The predicate is always false, so notifications and spurious wake-ups do not end the
        // wait. Only a stop request does.
        cv_.wait(lock, stop, [] { return false; });
        ++ended_;
    }};
};

// A worker that ends by itself at once.
class Quick {
public:
    void RequestStop() { worker_.RequestStop(); }
    bool Finished() const { return worker_.Finished(); }
    void StopAndJoin(const Worker::Wait& wait) { worker_.StopAndJoin(wait); }

private:
    Worker worker_{[](std::stop_token) {}};
};

TEST(WorkerTest, StopAndJoinEndsABlockedBodyAndUsesTheOwnersWait) {
    std::atomic<int> ended{0};
    Blocked blocked(ended);
    int waits = 0;
    // The owner's callback receives a test for "finished" and decides how to pass the time until
    // it holds. It is entered once and loops itself, hence the count of 1 below.
    blocked.StopAndJoin([&waits](const std::function<bool()>& done) {
        ++waits;
        while (!done()) std::this_thread::yield();
    });
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(blocked.Finished());
    EXPECT_EQ(ended.load(), 1);
}

TEST(WorkerTest, TheDestructorStopsAndJoins) {
    std::atomic<int> ended{0};
    { Blocked blocked(ended); }
    EXPECT_EQ(ended.load(), 1);
}

TEST(WorkerListTest, AddDropsFinishedWorkersAndStopAllEndsTheRest) {
    std::atomic<int> ended{0};
    WorkerList<Quick> quick;
    // The loop after this Add waits until the worker has finished, so the second Add is certain to
    // meet a finished one.
    quick.Add(std::make_unique<Quick>());
    while (quick.Running() != 0) std::this_thread::yield();
    quick.Add(std::make_unique<Quick>());  // the first, finished, is joined here

    // Declared after the counter, so the list and its workers go first and never touch a dead
    // counter.
    WorkerList<Blocked> blocked;
    for (int i = 0; i < 3; ++i) blocked.Add(std::make_unique<Blocked>(ended));
    // These workers cannot end by themselves, so the count of 3 does not depend on timing.
    EXPECT_EQ(blocked.Running(), 3u);
    blocked.StopAll([](const std::function<bool()>& done) {
        while (!done()) std::this_thread::yield();
    });
    EXPECT_EQ(ended.load(), 3);
    EXPECT_EQ(blocked.Running(), 0u);
}

}  // namespace
