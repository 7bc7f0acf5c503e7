// SPDX-License-Identifier: MIT
// The session's decisions and timed patterns with recording effects, and its
// sending thread against a socketpair partner. This executable links the
// session library without the shell: a session that called into a dialog
// procedure would not link.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chat/session/connect_animation.h"
#include "chat/session/connection_phase.h"
#include "chat/session/control_dispatch.h"
#include "chat/session/control_sender.h"
#include "chat/session/end_of_connection.h"
#include "chat/session/session_notices.h"
#include "chat/session/wire_message.h"

namespace chat {
namespace {

using namespace std::chrono_literals;

// ---- notices ------------------------------------------------------------------

struct RecordedNotice {
    // One entry per effect, in call order, with the arguments in the text, so a single comparison
    // checks both order and values.
    std::vector<std::string> events;
    // The lambdas hold this, so the recorder must stay in place and outlive the effects made from
    // it.
    NoticeEffects Effects() {
        NoticeEffects fx;
        fx.setTitle = [this](const std::string& text) { events.push_back("title:" + text); };
        fx.beep = [this](int hz, int ms) {
            events.push_back("beep:" + std::to_string(hz) + "/" + std::to_string(ms));
        };
        // Only written down, never waited for: patterns that would last seconds play at once.
        fx.sleep = [this](int ms) { events.push_back("sleep:" + std::to_string(ms)); };
        fx.restoreTitle = [this] { events.push_back("restore"); };
        return fx;
    }
};

struct NoticeCase {
    const char* name;
    SessionNotice notice;
    // Passed on to SessionNoticePattern. In the cases here false takes the beep out of the wake-up
    // received pattern, while send failed still beeps.
    bool beepWakeUp;
    std::vector<std::string> events;
};

// Each pattern is played into a recorder and compared whole, so an extra, missing or misplaced
// step fails. A bare "title:" entry is a title set to the empty text, which makes the title blink,
// and "restore" has to come last in each case.
TEST(SessionNoticeTest, PatternsPlayThroughTheEffectsAndRestoreTheTitle) {
    const std::vector<NoticeCase> cases = {
        {"echo",
         SessionNotice::EchoArrived,
         true,
         {"title:Still connected!", "beep:1200/50", "sleep:1500", "restore"}},
        {"wake-up received",
         SessionNotice::WakeUpReceived,
         true,
         {"title:", "sleep:400", "title:Wake up was received!", "beep:1500/50", "sleep:400", "sleep:1500",
          "restore"}},
        {"wake-up received, silent",
         SessionNotice::WakeUpReceived,
         false,
         {"title:", "sleep:400", "title:Wake up was received!", "sleep:400", "sleep:1500", "restore"}},
        {"send failed",
         SessionNotice::SendFailed,
         false,
         {"beep:1200/50", "title:Message NOT sent.  Connection may be broken!", "sleep:2000", "restore"}},
    };
    for (const NoticeCase& c : cases) {
        RecordedNotice recorded;
        PlaySteps(SessionNoticePattern(c.notice, c.beepWakeUp), recorded.Effects());
        EXPECT_EQ(recorded.events, c.events) << c.name;
    }
}

// Checks the repeating patterns by round instead of writing them out whole: the loud call event by
// event, the quiet call by its pauses, and the failed connect by its titles and its last step.
TEST(SessionNoticeTest, WakeUpCallAndConnectFailureRepeatThreeTimes) {
    RecordedNotice loud;
    PlaySteps(SessionNoticePattern(SessionNotice::WakeUpCall, true), loud.Effects());
    const std::vector<std::string> loudRound = {"title:Wake up and pay attention!",
                                                "beep:1500/50",
                                                "beep:500/50",
                                                "beep:100/50",
                                                "beep:500/50",
                                                "beep:1500/50",
                                                "sleep:400",
                                                "title:",
                                                "sleep:400"};
    // Nine events a round, three rounds and one closing event make 28. The check must come first,
    // because the loop below reads 27 events from the start without looking at the size.
    ASSERT_EQ(loud.events.size(), 3 * loudRound.size() + 1);
    for (std::size_t round = 0; round < 3; ++round) {
        EXPECT_TRUE(
            std::equal(loudRound.begin(), loudRound.end(), loud.events.begin() + round * loudRound.size()));
    }
    RecordedNotice quiet;
    PlaySteps(SessionNoticePattern(SessionNotice::WakeUpCall, false), quiet.Effects());
    // The silent round pauses for 650 ms, which equals the five 50 ms beeps plus the 400 ms sleep
    // of the loud round, so both keep the same rhythm.
    EXPECT_EQ(std::count(quiet.events.begin(), quiet.events.end(), "sleep:650"), 3);

    RecordedNotice failed;
    PlaySteps(SessionNoticePattern(SessionNotice::ConnectFailed, true), failed.Effects());
    EXPECT_EQ(std::count(failed.events.begin(), failed.events.end(), "title:Could NOT connect!"), 3);
    EXPECT_EQ(failed.events.back(), "restore");
}

// A slot belongs to one kind of notice: a second WakeUpCall is refused while the first holds its
// slot, EchoArrived is still let in, and after Release the same kind can be taken again.
TEST(SessionNoticeTest, ANoticeAlreadyPlayingAbsorbsRepeatsOfItselfOnly) {
    NoticeSlots slots;
    EXPECT_TRUE(slots.TryTake(SessionNotice::WakeUpCall));
    EXPECT_FALSE(slots.TryTake(SessionNotice::WakeUpCall));
    EXPECT_TRUE(slots.TryTake(SessionNotice::EchoArrived));
    slots.Release(SessionNotice::WakeUpCall);
    EXPECT_TRUE(slots.TryTake(SessionNotice::WakeUpCall));
}

// ---- control messages ---------------------------------------------------------

struct RecordedControl {
    std::vector<ControlCode> sent;
    std::vector<SessionNotice> notices;
    std::vector<PartnerInformation> informations;
    // transferMessage is not set here; the test that needs it adds it to the returned effects. As
    // with the notices, the lambdas point back to this recorder.
    ControlEffects Effects() {
        ControlEffects fx;
        fx.sendControl = [this](ControlCode code) { sent.push_back(code); };
        fx.playNotice = [this](SessionNotice notice) { notices.push_back(notice); };
        fx.showPartnerInformation = [this](const PartnerInformation& info) { informations.push_back(info); };
        return fx;
    }
};

// An empty list means that the effect must not be called at all, so unknown or foreign messages
// are checked for silence too.
struct DispatchCase {
    const char* name;
    std::string work;
    std::vector<ControlCode> sent;
    std::vector<SessionNotice> notices;
};

TEST(DispatchControlTest, EachControlMessageGetsItsAnswer) {
    // The offer's literal is split after each \xb0 because a hex escape takes in all hex digits
    // that follow: written together, \xb012 would be read as one number too large for a char.
    const std::vector<DispatchCase> cases = {
        {"echo request", "<qiletfilter02>", {ControlCode::EchoReply}, {}},
        {"echo reply", "<qiletfilter03>", {}, {SessionNotice::EchoArrived}},
        {"information request", "<qiletfilter00>", {ControlCode::InfoReply}, {}},
        {"wake-up", "<qiletfilter10>", {ControlCode::WakeUpReceived}, {SessionNotice::WakeUpCall}},
        {"wake-up received", "<qiletfilter09>", {}, {SessionNotice::WakeUpReceived}},
        {"unknown digits", "<qiletfilter99>", {}, {}},
        {"a file offer is not this dispatcher's",
         "<qiletfilter05>name\xb0"
         "12\xb0"
         "1\xb0",
         {},
         {}},
        {"not a control message", "hello", {}, {}},
    };
    for (const DispatchCase& c : cases) {
        RecordedControl recorded;
        DispatchControl(c.work, "10.0.0.2", recorded.Effects());
        EXPECT_EQ(recorded.sent, c.sent) << c.name;
        EXPECT_EQ(recorded.notices, c.notices) << c.name;
        // None of these cases is an information reply, so the partner's information must stay
        // untouched in all of them.
        EXPECT_TRUE(recorded.informations.empty()) << c.name;
    }
}

// The four transfer messages are passed on with their digits already recognised, but with the text
// uncut, marker included, so the receiver can parse the fields itself. Nothing is answered from
// here.
TEST(DispatchControlTest, TheTransfersMessagesGoToTheTransferWhole) {
    const std::vector<std::pair<std::string, wire::ControlDigits>> cases = {
        {"<qiletfilter05a b\xb0  (12 bytes) 1>", wire::ControlDigits::Offer},
        {"<qiletfilter06>", wire::ControlDigits::OfferAccepted},
        {"<qiletfilter07>", wire::ControlDigits::OfferRejected},
        {"<qiletfilter12>", wire::ControlDigits::TransferCancelled},
    };
    for (const auto& [work, digits] : cases) {
        RecordedControl recorded;
        std::vector<std::pair<wire::ControlDigits, std::string>> handed;
        ControlEffects fx = recorded.Effects();
        // Set after Effects() has filled in the others, so that a wrongly sent control would still
        // be recorded and seen below.
        fx.transferMessage = [&handed](wire::ControlDigits d, const std::string& w) {
            handed.emplace_back(d, w);
        };
        DispatchControl(work, "10.0.0.2", fx);
        ASSERT_EQ(handed.size(), 1u) << work;
        EXPECT_EQ(handed[0].first, digits) << work;
        EXPECT_EQ(handed[0].second, work);
        EXPECT_TRUE(recorded.sent.empty()) << work;
    }
}

// The fields end with \xb0 and stay text, the port included. The address is not in the message: it
// is the one given to DispatchControl beside it.
TEST(DispatchControlTest, AnInformationReplyShowsThePartnersFields) {
    RecordedControl recorded;
    DispatchControl(
        "<qiletfilter01>Vantrel ver. 0.994\xb0"
        "7323\xb0",
        "10.0.0.2", recorded.Effects());
    ASSERT_EQ(recorded.informations.size(), 1u);
    EXPECT_EQ(recorded.informations[0].version, "Vantrel ver. 0.994");
    EXPECT_EQ(recorded.informations[0].filePort, "7323");
    EXPECT_EQ(recorded.informations[0].address, "10.0.0.2");
}

// The handler blocks in its first message while the test fills the queue, which makes the number
// accepted exact instead of a matter of timing. Once released, the handler must see the accepted
// messages in the order they were pushed.
TEST(ControlDispatcherTest, OneThreadTakesMessagesInArrivalOrderAndDropsABacklogBeyondItsLimit) {
    std::mutex mutex;
    std::vector<std::string> taken;
    std::mutex gate;
    // Tells the test that "first" has left the queue. Pushing before that would let it take up one
    // of the pending places, and the count would vary.
    std::atomic<bool> holdingFirst{false};
    gate.lock();  // holds the dispatcher inside its first message
    {
        ControlDispatcher dispatcher([&](const std::string& work) {
            if (work == "first") {
                // Set before waiting on the gate; the other way round the test would spin forever,
                // since it opens the gate only after seeing this flag.
                holdingFirst = true;
                std::lock_guard wait(gate);
            }
            std::lock_guard lock(mutex);
            taken.push_back(work);
        });
        ASSERT_TRUE(dispatcher.Push("first"));
        // Once the dispatcher is inside "first" its queue is empty and stays
        // so while the backlog is pushed: exactly the limit is taken.
        while (!holdingFirst) std::this_thread::yield();
        std::size_t accepted = 0;
        // Twice the limit is offered: numbers 0 to MaxPending - 1 find room and the later ones are
        // refused, so it is the newest that are lost.
        for (std::size_t i = 0; i < 2 * ControlDispatcher::MaxPending; ++i) {
            if (dispatcher.Push(std::to_string(i))) ++accepted;
        }
        EXPECT_EQ(accepted, ControlDispatcher::MaxPending);
        // Unlocked by the thread that locked it, as std::mutex requires.
        gate.unlock();
        // Waits for the dispatcher to drain, so that the order can be seen whole.
        for (;;) {
            std::lock_guard lock(mutex);
            // The extra one is "first", which was pushed before the counted backlog.
            if (taken.size() == accepted + 1) break;
            std::this_thread::yield();
        }
    }
    ASSERT_EQ(taken.front(), "first");
    // The dispatcher is gone by now, so taken is read without the mutex. With "first" at index 0,
    // index 1 holds "0", index 2 holds "1" and so on.
    for (std::size_t i = 1; i < taken.size(); ++i) EXPECT_EQ(taken[i], std::to_string(i - 1));
}

TEST(ControlDispatcherTest, EndingTheConnectionDropsWhatWaitsAndJoins) {
    std::mutex gate;
    gate.lock();
    int handled = 0;
    {
        ControlDispatcher dispatcher([&](const std::string&) {
            std::lock_guard wait(gate);
            // A plain int is enough: it grows only under the gate, and the test reads it after the
            // dispatcher's thread has been joined.
            ++handled;
        });
        for (int i = 0; i < 100; ++i) dispatcher.Push("m");
        gate.unlock();
    }  // joined here; whatever had not been taken is gone
    EXPECT_GE(handled, 1);
    EXPECT_LE(handled, 100);
}

// ---- the control sending thread -------------------------------------------------

// The partner's end of a socketpair.
class SocketPair {
public:
    // EXPECT and not ASSERT, because the fatal form returns from the function and cannot be used
    // in a constructor.
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
    ~SocketPair() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int Ours() const { return fds_[0]; }
    // Reads until count NUL-ended messages arrived.
    std::vector<std::string> ReadMessages(std::size_t count) {
        std::vector<std::string> messages;
        // Keeps the tail of a message cut by the end of a read until the rest comes; a stream
        // socket does not preserve the bounds of the writes.
        std::string pending;
        char buffer[4096];
        while (messages.size() < count) {
            // Blocks until bytes arrive. On an error or a closed partner the loop ends and returns
            // what it has, so callers check the size before indexing.
            const ssize_t n = ::read(fds_[1], buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            // Takes out every complete message the read brought, so more than count may be
            // returned. The NUL is removed with the message and is not in the result.
            for (std::size_t end; (end = pending.find('\0')) != std::string::npos;) {
                messages.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        return messages;
    }

private:
    int fds_[2] = {-1, -1};
};

// The bytes for a code, ending NUL included. The tests here send only the three codes named; any
// other would go out as an information request.
std::string Compose(ControlCode code) {
    switch (code) {
        case ControlCode::EchoReply:
            return wire::ComposeControl("10.0.0.1", wire::ControlDigits::EchoReply);
        case ControlCode::WakeUpReceived:
            return wire::ComposeControl("10.0.0.1", wire::ControlDigits::WakeUpReceived);
        case ControlCode::InfoReply:
            return wire::ComposeInformationReply("10.0.0.1", 21);
        default:
            return wire::ComposeControl("10.0.0.1", wire::ControlDigits::InfoRequest);
    }
}

TEST(ControlSenderTest, MessagesLeaveWhenDueAndInOrderWhenDueTogether) {
    // Declared before the sender, so it is destroyed after it: the sending thread has been joined
    // before the descriptors close.
    SocketPair partner;
    // Short delays in place of the real ones keep the test quick, yet leave a gap in which the
    // echo reply can overtake.
    const auto delayOf = [](ControlCode code) { return code == ControlCode::EchoReply ? 0ms : 40ms; };
    ControlSender sender(
        [&](const QueuedControl& message) {
            const std::string bytes = Compose(message.code);
            ASSERT_EQ(::write(partner.Ours(), bytes.data(), bytes.size()),
                      static_cast<ssize_t>(bytes.size()));
        },
        {}, delayOf);
    sender.Push(ControlCode::InfoReply, 1);
    sender.Push(ControlCode::WakeUpReceived, 1);
    sender.Push(ControlCode::EchoReply, 1);  // no delay: overtakes the two before it
    const std::vector<std::string> messages = partner.ReadMessages(3);
    ASSERT_EQ(messages.size(), 3u);
    // ReadMessages strips the ending NUL, so it is put back before comparing with the composed
    // bytes.
    EXPECT_EQ(messages[0] + '\0', Compose(ControlCode::EchoReply));
    EXPECT_EQ(messages[1] + '\0', Compose(ControlCode::InfoReply));
    EXPECT_EQ(messages[2] + '\0', Compose(ControlCode::WakeUpReceived));
}

// Each send notes the id of the thread it runs on. A thousand messages must arrive but leave a
// single id in the set, so no thread is started per request.
TEST(ControlSenderTest, AThousandRequestsAreSentByTheOneThread) {
    SocketPair partner;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    ControlSender sender(
        [&](const QueuedControl& message) {
            {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            const std::string bytes = Compose(message.code);
            ASSERT_EQ(::write(partner.Ours(), bytes.data(), bytes.size()),
                      static_cast<ssize_t>(bytes.size()));
        },
        {}, [](ControlCode) { return 0ms; });
    for (int i = 0; i < 1000; ++i) sender.Push(ControlCode::WakeUpReceived, 1);
    EXPECT_EQ(partner.ReadMessages(1000).size(), 1000u);
    // The sender is still alive here and its thread uses the same set, so the lock is needed for
    // reading too.
    std::lock_guard lock(mutex);
    EXPECT_EQ(threads.size(), 1u);
}

TEST(ControlSenderTest, StoppingDropsWhatIsNotDueYet) {
    int sent = 0;
    {
        // With a delay of 10 s the message cannot fall due within the block. If the destructor
        // waited for it or sent it early, sent would be 1.
        ControlSender sender([&](const QueuedControl&) { ++sent; }, {}, [](ControlCode) { return 10s; });
        sender.Push(ControlCode::InfoReply, 1);
    }  // returns at once, joined
    EXPECT_EQ(sent, 0);
}

// A connection that ends takes its queued messages with it: the cancel that
// Disconnect queued never reaches the partner who connects next, and what
// was dropped is reported, in its order, to the thread that ended it.
TEST(ControlSenderTest, AnEndedConnectionsMessagesAreDroppedAndNeverSentOnTheNext) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<ControlCode, std::uint64_t>> sent;
    // Needs no lock, unlike sent: drops are reported on the thread that calls DropConnection,
    // which here is the test itself.
    std::vector<ControlCode> dropped;
    ControlSender sender(
        [&](const QueuedControl& message) {
            std::lock_guard lock(mutex);
            sent.emplace_back(message.code, message.connection);
            changed.notify_all();
        },
        [&](const QueuedControl& message) { dropped.push_back(message.code); },
        [](ControlCode code) { return code == ControlCode::EchoReply ? 0ms : 200ms; });
    sender.Push(ControlCode::Offer, 1);
    sender.Push(ControlCode::Cancelled, 1);
    sender.Push(ControlCode::InfoReply, 2);  // a connection made meanwhile
    sender.DropConnection(1);
    // Checked straight after the call without waiting, so DropConnection must have reported both
    // messages, in push order, before it returned.
    EXPECT_EQ(dropped, (std::vector<ControlCode>{ControlCode::Offer, ControlCode::Cancelled}));
    sender.Push(ControlCode::Greeting, 3);
    sender.DropConnection(2);  // the first message due is dropped while the thread waits for it
    // Due at once, while the Greeting pushed before it waits 200 ms, so the echo reply is expected
    // first.
    sender.Push(ControlCode::EchoReply, 3);
    std::unique_lock lock(mutex);
    // The 5 s only bound a failing run; the wait ends as soon as both messages of connection 3 are
    // recorded.
    ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return sent.size() == 2; }));
    EXPECT_EQ(sent, (std::vector<std::pair<ControlCode, std::uint64_t>>{{ControlCode::EchoReply, 3},
                                                                        {ControlCode::Greeting, 3}}));
    // InfoReply came from connection 2, so it is the third one reported, after the two of
    // connection 1.
    EXPECT_EQ(dropped.back(), ControlCode::InfoReply);
}

TEST(ControlDelayTest, EchoMessagesLeaveAtOnceTheOthersAfter550Ms) {
    EXPECT_EQ(ControlDelay(ControlCode::EchoRequest), 0ms);
    EXPECT_EQ(ControlDelay(ControlCode::EchoReply), 0ms);
    for (const ControlCode code : {ControlCode::Greeting, ControlCode::WakeUp, ControlCode::InfoReply}) {
        EXPECT_EQ(ControlDelay(code), 550ms);
    }
}

// ---- the connection's state machine ----------------------------------------------

TEST(ConnectionPhaseTest, EveryPhaseTakesEveryEvent) {
    using P = ConnectionPhase;
    using E = ConnectionEvent;
    // The order matters: each row of the table lists its next phases by position in this list.
    const std::vector<P> phases = {P::Idle, P::ListenStarting, P::Listening, P::Connecting, P::Connected};
    // The next phase for each event (rows) from each phase (columns, in the order above).
    const std::vector<std::pair<E, std::vector<P>>> table = {
        {E::ListenStarted,
         {P::ListenStarting, P::ListenStarting, P::ListenStarting, P::ListenStarting, P::ListenStarting}},
        {E::ListenReady, {P::Idle, P::Listening, P::Listening, P::Connecting, P::Connected}},
        {E::ListenFailed, {P::Idle, P::Idle, P::Listening, P::Connecting, P::Connected}},
        {E::ConnectStarted, {P::Connecting, P::Connecting, P::Connecting, P::Connecting, P::Connecting}},
        {E::ConnectFailed, {P::Idle, P::ListenStarting, P::Listening, P::Idle, P::Connected}},
        // A connection that arrives after Disconnect (Idle) is not taken.
        {E::PartnerConnected, {P::Idle, P::ListenStarting, P::Connected, P::Connected, P::Connected}},
        {E::ConnectionEnded, {P::Idle, P::Idle, P::Idle, P::Idle, P::Idle}},
        {E::Disconnected, {P::Idle, P::Idle, P::Idle, P::Idle, P::Idle}},
        {E::SessionStopped, {P::Idle, P::Idle, P::Idle, P::Idle, P::Idle}},
    };
    // A new event without a row of its own makes the sizes differ and stops the test here.
    ASSERT_EQ(table.size(), static_cast<std::size_t>(ConnectionEventCount));
    for (const auto& [event, next] : table) {
        for (std::size_t i = 0; i < phases.size(); ++i) {
            // For example ListenFailed takes ListenStarting to Idle but leaves Listening,
            // Connecting and Connected as they are, so a late failure cannot end a connection.
            EXPECT_EQ(Advance(phases[i], event), next[i]) << NameOf(phases[i]) << " " << NameOf(event);
        }
    }
}

TEST(ConnectionPhaseTest, TheFlagsFollowThePhase) {
    using P = ConnectionPhase;
    // connected, connecting, listening, receiving
    EXPECT_EQ(FlagsOf(P::Idle), (ConnectionFlags{0, 0, 0, 0}));
    // Receiving is already on while listening is still off; the two flags part only in this phase
    // and in Connected.
    EXPECT_EQ(FlagsOf(P::ListenStarting), (ConnectionFlags{0, 0, 0, 1}));
    EXPECT_EQ(FlagsOf(P::Listening), (ConnectionFlags{0, 0, 1, 1}));
    EXPECT_EQ(FlagsOf(P::Connecting), (ConnectionFlags{0, 1, 0, 0}));
    EXPECT_EQ(FlagsOf(P::Connected), (ConnectionFlags{1, 0, 0, 1}));
}

// ---- the connect animation ------------------------------------------------------

struct RecordedAnimation {
    explicit RecordedAnimation(int calls) : connectingFor(calls) {}
    int connectingFor;  // calls of connecting() that answer true
    std::vector<std::string> titles;
    int sleptMs = 0;
    int sleeps = 0;
    int cutOffs = 0;
    // Stays -1 until the first cut-off, so a run without one cannot be mistaken for a cut before
    // the first frame.
    int titlesBeforeCutOff = -1;
    AnimationEffects Effects() {
        AnimationEffects fx;
        fx.setTitle = [this](const std::string& text) { titles.push_back(text); };
        fx.sleep = [this](int ms) {
            sleptMs += ms;
            ++sleeps;
        };
        // Counts down on every question: with 13 it answers true 13 times and false from then on,
        // which fixes the moment of connecting without a clock.
        fx.connecting = [this] { return connectingFor-- > 0; };
        fx.cutOff = [this] {
            // Only the first cut-off notes the number of titles; later ones would merely raise the
            // count and be caught by it.
            if (cutOffs++ == 0) titlesBeforeCutOff = static_cast<int>(titles.size());
        };
        return fx;
    }
};

TEST(ConnectAnimationTest, FramesCountDotsAndThePendingConnectIsCutOffOnceAfter26Cycles) {
    // Each cycle asks once before it and once per frame.
    RecordedAnimation longWait{40 * (AnimationFrames + 1)};
    // The recorder says yes for 40 cycles of 9 questions, 360 in all, so the animation runs well
    // past the cut after cycle 26 and would show a second one.
    RunConnectAnimation("10.0.0.2", longWait.Effects());
    ASSERT_GE(longWait.titles.size(), 8u);
    EXPECT_EQ(longWait.titles[0], "Attempting connection at 10.0.0.2 .");
    EXPECT_EQ(longWait.titles[7], "Attempting connection at 10.0.0.2 ........");
    // The ninth title has one dot again: the dots start over with every cycle.
    EXPECT_EQ(longWait.titles[8], longWait.titles[0]);
    EXPECT_EQ(longWait.cutOffs, 1);
    // 26 cycles of 8 frames, so 208 titles come before the cut.
    EXPECT_EQ(longWait.titlesBeforeCutOff, AnimationCycles * AnimationFrames);
    // 26 cycles of eight 50 ms frames: about 10.4 seconds before the cut.
    EXPECT_EQ(AnimationCycles * AnimationFrames * AnimationFrameMs, 10400);

    // Connected during the third frame of the second cycle: that cycle's
    // frames finish without pausing.
    RecordedAnimation quick{(AnimationFrames + 1) + 4};
    // 9 + 4 = 13 yes answers: the first cycle uses 9, the second one before its frames and three
    // during them. From the fourth frame on the answer is no.
    RunConnectAnimation("10.0.0.2", quick.Effects());
    EXPECT_EQ(quick.cutOffs, 0);
    // Both cycles show all their frames, 16 titles, although the connection was made in the
    // second.
    EXPECT_EQ(quick.titles.size(), 2u * AnimationFrames);
    // Eight pauses in the first cycle and three in the second make 11; the last five frames follow
    // without a pause.
    EXPECT_EQ(quick.sleeps, AnimationFrames + 3);
}

// ---- the end of a session ---------------------------------------------------------

TEST(EndOfConnectionTest, TonesComeAfterTheSocketsAreCancelledAndBeforeTheyClose) {
    const EndOfConnection session = EndOfConnectionSteps(false);
    EXPECT_EQ(session.status, StatusKind::SessionEnded);
    // The order is the point: cancelling comes before the tones, and the sockets are closed only
    // after them. Comparing the whole list also catches a step that is added or lost.
    const std::vector<EndStep> expected = {
        EndStep::StopClock,  EndStep::ClearSessionFlags,   EndStep::EnableSendFile,  EndStep::ShowTitle,
        EndStep::ShowStatus, EndStep::CancelSockets,       EndStep::DisconnectTones, EndStep::CloseSockets,
        EndStep::ListenOff,  EndStep::EnableSessionButtons};
    EXPECT_EQ(session.steps, expected);

    // The hail-connect worker leaves the clock alone and shows the normal status.
    const EndOfConnection hail = EndOfConnectionSteps(true);
    EXPECT_EQ(hail.status, StatusKind::Normal);
    // The same list without its first step, StopClock: nine steps instead of ten, in unchanged
    // order.
    EXPECT_EQ(std::vector<EndStep>(expected.begin() + 1, expected.end()), hail.steps);
}

}  // namespace
}  // namespace chat
