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

// Tests direct hails from the plain text rules up to running threads: pause, message and shown
// text, the queue of waiting hails, ReadDirectHail on a loopback connection, and finally whole
// DirectHailListener and DirectHailSender workers. The worker tests supply effects that record
// what happened, mostly in a ListenerLog. These callbacks run on the workers' threads, so the
// records are atomic or guarded by a mutex. Whatever a callback refers to is declared before its
// worker and so outlives it.
TEST(DirectHailTextTest, TheNameDecidesThePause) {
    EXPECT_EQ(DirectHailPauseMs("*lan box"), 1000);
    EXPECT_EQ(DirectHailPauseMs("#far box"), 5000);
    // An empty name has no first character to look at and gets the long pause.
    EXPECT_EQ(DirectHailPauseMs(""), 5000);
}

TEST(DirectHailTextTest, TheMessageIsTheNameAndOneZeroByte) {
    // The length 4 is given because a string made from the bare literal would end before the zero
    // byte.
    EXPECT_EQ(DirectHailMessage("Ann"), std::string("Ann\0", 4));
    EXPECT_EQ(DirectHailMessage(""), std::string("\0", 1));
}

TEST(DirectHailTextTest, ShownWordsAreCollapsedCutAndNeverControlCharacters) {
    const std::string blanks132(132, ' ');
    const std::string blanks120(120, ' ');
    // Together the rows say: the text ends at the first zero byte, each run of blanks and control
    // characters becomes one blank, none stays at either end, and at most 24 bytes remain before
    // the mark. With 23 letters, two blanks and a B, the cut after 24 would leave a trailing
    // blank, so that goes too. After 22 letters a two-byte é just fits; after 23 it would need a
    // 25th byte and is dropped whole.
    const struct {
        std::string received;
        std::string shown;
    } cases[] = {
        {std::string("Ann\0", 4), "Ann"},
        {std::string("Ann\0rest", 8), "Ann"},
        {"no zero at all", "no zero at all"},
        {"bell\a esc\x1b[1m\r\n", "bell esc [1m"},
        {"del\x7f", "del"},
        {"Zo\xeb", "Zo\xeb"},  // Latin-1 letters stay
        {"", ""},
        {"   \r\n\t  ", ""},
        // The forged caller: blanks around a made-up name and address.
        {blanks132 + "Alice : 192.168.1.20" + blanks120 + std::string(1, '\0'), "Alice : 192.168.1.20"},
        {"Alice\r\n\r\n\r\n             : 192.168.1.20", "Alice : 192.168.1.20"},
        // Cut to 24 characters and marked.
        {std::string(4096, 'A'), std::string(24, 'A') + "..."},
        {std::string(24, 'A'), std::string(24, 'A')},
        {std::string(25, 'A'), std::string(24, 'A') + "..."},
        {std::string(23, 'A') + "  B", std::string(23, 'A') + "..."},
        {std::string(22, 'A') + "\xc3\xa9" + "xyz", std::string(22, 'A') + "\xc3\xa9..."},
        {std::string(23, 'A') + "\xc3\xa9" + "xyz", std::string(23, 'A') + "..."},  // "é" is not split
        {std::string(23, 'A') + "\xe2\x82\xac" + "x", std::string(23, 'A') + "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(DirectHailShownText(c.received), c.shown) << c.received.size();
    for (const auto& c : cases) {
        const std::string shown = DirectHailShownText(c.received);
        // Checked for each row, whatever its expected text: the mark may go beyond the limit, the
        // text may not.
        EXPECT_LE(shown.size(), DirectHailShownLimit + DirectHailCutMark.size());
        EXPECT_EQ(shown.find("  "), std::string::npos);
    }
}

TEST(DirectHailTextTest, TheSecondCopyGetsThisSidesPortsCrossed) {
    EXPECT_EQ(CrossedHailArgument("10.0.0.2", 6668, 6667, 21), "10.0.0.2@6668@6667@21");
    // A copy would refuse port 0: none is started for it.
    EXPECT_EQ(CrossedHailArgument("10.0.0.2", 0, 6667, 21), std::nullopt);
    // A last value of 10000 is refused like port 0: there is no argument at all, not one with a
    // changed value.
    EXPECT_EQ(CrossedHailArgument("10.0.0.2", 6668, 6667, 10000), std::nullopt);
}

TEST(DirectHailQueueTest, KeepsTheLatestHailOfEachAddressAndAFewAddresses) {
    // The bound counts addresses, not hails. A new hail from a waiting address replaces the old
    // one and moves to the end, so one busy caller cannot push the others out by repeating itself.
    DirectHailQueue queue(3);
    std::stop_source stop;
    queue.Put({"Eve 1", "10.0.0.66"});
    queue.Put({"Ann", "10.0.0.2"});
    queue.Put({"Eve 2", "10.0.0.66"});  // replaces Eve 1, goes to the end
    queue.Put({"Eve 3", "10.0.0.66"});
    // Four hails were put in, but only Ann and Eve 3 are waiting, in that order.
    EXPECT_EQ(queue.Waiting(), 2u);
    queue.Put({"Bob", "10.0.0.3"});
    queue.Put({"Cy", "10.0.0.4"});  // a fourth address: the oldest (Ann) goes
    EXPECT_EQ(queue.Waiting(), 3u);
    EXPECT_EQ(queue.Take(stop.get_token()), (DirectHail{"Eve 3", "10.0.0.66"}));
    EXPECT_EQ(queue.Take(stop.get_token()), (DirectHail{"Bob", "10.0.0.3"}));
    EXPECT_EQ(queue.Take(stop.get_token()), (DirectHail{"Cy", "10.0.0.4"}));
    // The queue is empty by now, so the next Take blocks until this thread requests the stop.
    std::jthread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.request_stop();
    });
    EXPECT_EQ(queue.Take(stop.get_token()), std::nullopt);  // ends at the stop
}

// A connected pair on loopback: the listener's side and the caller's side.
class ReadDirectHailTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(listening_.Open());
        // Port 0 lets the system choose a free port, which LocalPort then reports.
        ASSERT_TRUE(listening_.Bind(net::LoopbackAddress, 0));
        ASSERT_TRUE(listening_.Listen(1));
        ASSERT_TRUE(caller_.Open());
        // The system completes the connection into the listening queue before Accept is called, so
        // one thread can do both steps in this order.
        ASSERT_EQ(caller_.Connect(net::LoopbackAddress, listening_.LocalPort()), net::IoStatus::Ok);
        ASSERT_EQ(listening_.Accept(accepted_, nullptr), net::IoStatus::Ok);
    }
    net::CancellableSocket listening_, caller_, accepted_;
};

TEST_F(ReadDirectHailTest, ReadsUpToTheChunkThatEndsWithZero) {
    // The pause makes the two parts likely to arrive as separate chunks. The first has no zero
    // byte, so the reader has to go on and join them.
    std::jthread send([this] {
        caller_.SendAll("An");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        caller_.SendAll(std::string("n\0", 2));
    });
    EXPECT_EQ(ReadDirectHail(accepted_, 5000), std::string("Ann\0", 4));
}

TEST_F(ReadDirectHailTest, ALongTextIsCutAtTheBuffer) {
    // Sends from a thread of its own because SendAll can block once the reader stops taking bytes.
    // No zero byte is sent, so only the full buffer ends the read.
    std::jthread send([this] { caller_.SendAll(std::string(20000, 'A')); });
    const auto text = ReadDirectHail(accepted_, 5000);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, std::string(DirectHailBufferSize, 'A'));
    accepted_.Close();  // the caller's send ends
}

TEST_F(ReadDirectHailTest, ACallerThatClosesWithoutZeroGetsNothing) {
    caller_.SendAll("half");
    caller_.Close();
    // The stream ends before a zero byte, so the part already received is discarded.
    EXPECT_EQ(ReadDirectHail(accepted_, 5000), std::nullopt);
}

TEST_F(ReadDirectHailTest, ASilentCallerIsDroppedAtTheTimeOut) {
    caller_.SendAll("half");
    // The line stays open and silent, which leaves the short time-out as the only end of this
    // read.
    EXPECT_EQ(ReadDirectHail(accepted_, 200), std::nullopt);
}

TEST_F(ReadDirectHailTest, ACancelEndsTheRead) {
    std::jthread cancel([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        accepted_.Cancel();
    });
    // The time-out is far longer than the 50 ms before the cancel, so a prompt return comes from
    // Cancel.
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
    // Guards hails and active, which the listener's threads write while the test thread waits on
    // them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, std::string>> hails;
    bool active = false;

    // The callbacks keep a pointer to this log, so it must outlive the listener that gets them.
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
    // Returns a copy made under the lock, so a test can look through it while the listener may
    // still add hails.
    std::vector<std::pair<std::string, std::string>> Hails() {
        std::lock_guard lock(mutex);
        return hails;
    }
    // pred runs with the mutex held, so it reads hails and active directly; calling Hails() in it
    // would lock the same mutex a second time. The result is false if pred still does not hold
    // after 10 seconds.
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
    // The listener starts up on its own thread, so a caller that connected before it was active
    // could be refused.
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
        // The message comes from the last field, Ann; the star in *Ann selects the one second
        // pause. The sender must be seen finished before this scope ends, because destroying it
        // requests a stop, and a stopped sender reports nothing.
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
    // Starts with a different code, so the final comparison also proves that the callback ran.
    std::atomic<NoticeCode> notice{NoticeCode::HailRefused};
    DirectHailSendEffects fx;
    fx.resolve = [](const std::string& host) { return net::ParseDotted(host); };
    fx.startNotice = [&](NoticeCode code) { notice = code; };
    DirectHailSender sender({"*Bob", "127.0.0.1", FreePort(), "Ann"}, fx);
    while (!sender.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(notice.load(), NoticeCode::NotMonitoring);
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
    // Without a zero byte the listener stays in its read, which is where the stop has to reach it.
    caller.SendAll("half");
    std::atomic<bool> reported{false};
    DirectHailSendEffects fx;
    fx.resolve = [](const std::string& host) { return net::ParseDotted(host); };
    fx.startNotice = [&](NoticeCode) { reported = true; };
    // The name does not start with a star, so the sender gets the five second pause and is still
    // in it when it is reset.
    auto sender =
        std::make_unique<DirectHailSender>(DirectHailTarget{"#Far", "127.0.0.1", FreePort(), "Ann"}, fx);
    listener.reset();  // stops and joins, well before the read's time-out
    sender.reset();    // stops during its 5 s pause
    EXPECT_FALSE(reported);
    // False again only because the listener called setActive(false) on its way out. Its threads
    // are joined by now, so no lock is needed.
    EXPECT_FALSE(log.active);
    EXPECT_TRUE(log.hails.empty());
}

// A caller of the test's own: connects from `from` and sends `bytes`, keeping
// the line open.
std::unique_ptr<net::CancellableSocket> Call(int port, const std::string& bytes,
                                             net::Ipv4Address from = net::LoopbackAddress) {
    auto caller = std::make_unique<net::CancellableSocket>();
    EXPECT_TRUE(caller->Open());
    EXPECT_TRUE(caller->Bind(from, 0));
    EXPECT_EQ(caller->Connect(net::LoopbackAddress, port, 5000), net::IoStatus::Ok);
    if (!bytes.empty()) {
        EXPECT_EQ(caller->SendAll(bytes), net::IoStatus::Ok);
    }
    return caller;
}

// The line is still open from the listener's side: nothing came back, not even its close.
bool StillOpen(net::CancellableSocket& caller) {
    char byte = 0;
    std::size_t got = 0;
    // With a wait of 0 this only polls. A byte or a close that had arrived would give a status
    // other than TimedOut.
    return caller.Receive(&byte, 1, got, 0) == net::IoStatus::TimedOut;
}

TEST(DirectHailWorkersTest, ACallerThatHoldsTheLineDoesNotKeepTheNextOut) {
    const int port = FreePort();
    ListenerLog log;
    // A deadline far beyond the test's waits: only reading callers side by
    // side lets the second hail through while the first caller holds on.
    DirectHailListener listener(port, log.Effects(), 120000);
    ASSERT_TRUE(log.WaitFor([&] { return log.active; }));
    // Has no zero byte, so this read stays open for the rest of the test.
    auto held = Call(port, "half a na");
    auto second = Call(port, std::string("Bob\0", 4));
    ASSERT_TRUE(log.WaitFor([&] { return !log.hails.empty(); }));
    EXPECT_EQ(log.Hails().front().first, std::string("Bob\0", 4));
    EXPECT_TRUE(StillOpen(*held));
}

TEST(DirectHailWorkersTest, CallersGetThroughWhileAHailIsBeingAnswered) {
    const int port = FreePort();
    ListenerLog log;
    std::mutex answerMutex;
    std::condition_variable answered;
    bool release = false;
    DirectHailListenerEffects fx = log.Effects();
    // A copy of the recording callback, taken before fx.hailed is replaced; the new one could not
    // call fx.hailed without calling itself.
    const auto record = fx.hailed;
    // The user takes a while with the first hail: the dialog stays open.
    fx.hailed = [&](const std::string& text, const std::string& peer) {
        // Recorded before the wait, so the test sees the first hail while its callback is still
        // blocked.
        record(text, peer);
        std::unique_lock lock(answerMutex);
        answered.wait(lock, [&] { return release; });
    };
    auto listener = std::make_unique<DirectHailListener>(port, fx);
    ASSERT_TRUE(log.WaitFor([&] { return log.active; }));
    // The returned pointer is not kept, so the socket object is gone at the end of this statement.
    // The complete message was sent before that and must still be read.
    Call(port, std::string("Eve\0", 4));
    ASSERT_TRUE(log.WaitFor([&] { return log.hails.size() == 1; }));
    // Still listening: the next caller connects and is read, and its hail waits.
    const net::Ipv4Address partner = *net::ParseDotted("127.0.0.2");
    Call(port, std::string("Ann\0", 4), partner);
    while (listener->Waiting() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        // Set under the mutex so that the change cannot fall between the callback's check of
        // release and its going to sleep, where the notification would be lost.
        std::lock_guard lock(answerMutex);
        release = true;
    }
    answered.notify_all();
    ASSERT_TRUE(log.WaitFor([&] { return log.hails.size() == 2; }));
    // Stops and joins the listener first, so the count of two is final.
    listener.reset();
    const auto hails = log.Hails();
    ASSERT_EQ(hails.size(), 2u);
    EXPECT_EQ(hails[1], (std::pair<std::string, std::string>{std::string("Ann\0", 4), "127.0.0.2"}));
}

TEST(DirectHailWorkersTest, CallersBeyondTheBoundWaitForARead) {
    const int port = FreePort();
    ListenerLog log;
    DirectHailListener listener(port, log.Effects(), 120000);
    ASSERT_TRUE(log.WaitFor([&] { return log.active; }));
    std::vector<std::unique_ptr<net::CancellableSocket>> silent;
    // One byte without a zero keeps each of these reads waiting, and the long deadline keeps them
    // from ending by themselves during the test.
    for (int i = 0; i < DirectHailCallersAtOnce; ++i) silent.push_back(Call(port, "x"));
    // One more caller: it connects (the listening queue takes it) but is
    // not read while every place is taken.
    auto partner = Call(port, std::string("Ann\0", 4));
    // That something does not happen cannot be waited for, so this leaves time for a hail read too
    // early to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(log.Hails().empty());
    // The closed caller never sent a zero byte and yields no hail, so the first one logged must be
    // the partner's.
    silent.front()->Close();  // one read ends: the partner is read
    ASSERT_TRUE(log.WaitFor([&] { return !log.hails.empty(); }));
    EXPECT_EQ(log.Hails().front().first, std::string("Ann\0", 4));
}

}  // namespace
}  // namespace chat
