// SPDX-License-Identifier: MIT
#include "chat/mail_hail/mail_hail_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>
#include <thread>

#include "tests/support/scripted_mail_peer.h"

namespace chat {
namespace {

using testsupport::PeerStep;
using testsupport::ScriptedMailPeer;
using Split = ScriptedMailPeer::Split;
using Calls = std::vector<std::string>;

// Plays the mail-hail monitor against a scripted mail server and compares the lines the server
// received and the effects the monitor used, in order. Step lists built on Login script the
// server, and a Recorder supplies the settings and turns effects into lines of text. OneCheck runs
// a single check through CheckForHails on the test's own thread, while the two stop tests start a
// whole MailHailMonitor. Where a test has both, the server comes first, because its address goes
// into the Recorder's settings. The last two tests need no server and call the interval and notice
// helpers directly.
const std::string Password = "Secret-4-ann";

// A hail as the mail system delivers it (the TOP reply's lines, dot-stuffed
// where needed, with the final ".").
std::string HailTop(const std::string& address, const std::string& note) {
    // The address lands right behind the marker in the subject, and the note ends the QLH% line.
    // The body has three lines (ports, note, blank), which fits the 3 in "TOP n 3". Nothing is
    // escaped here, so a note must not contain a line that starts with a dot.
    return "+OK\r\nDate: Mon, 1 Jun 2026 10:00:00 +0000\r\nFrom: sender@example.org\r\n"
           "Subject: &&$~VANTRELMSG~$&&" +
           address +
           "\r\n\r\nQL%Ports: R:7001 T:7002 F:7003\r\n"
           "QLH%Note: " +
           note + "\r\n\r\n.\r\n";
}
// No marker in the subject: the check is expected to leave this message alone, with no DELE and no
// table entry.
const std::string PlainTop = "+OK\r\nFrom: friend@example.org\r\nSubject: lunch\r\n\r\nSee you.\r\n.\r\n";
// Carries the other marker and an empty body. It is expected to cause the legacy notice, not a
// table entry or a DELE.
const std::string LegacyTop =
    "+OK\r\nFrom: old@example.org\r\nSubject: &&$~QUILLETMSG~$&&10.0.0.9\r\n\r\n.\r\n";

// Leaves just the STAT reply to the caller, since its first number says how many messages there
// are to ask for: "+OK 3 900" leads to TOP 1 to TOP 3. The empty first field stands for the
// greeting, which answers no command. CAPA is refused, so the login goes on with plain USER and
// PASS.
std::vector<PeerStep> Login(const std::string& stat) {
    return {{"", "+OK ready\r\n"},
            {"CAPA\r\n", "-ERR no capabilities\r\n"},
            {"USER ann\r\n", "+OK\r\n"},
            {"PASS " + Password + "\r\n", "+OK logged in\r\n"},
            {"STAT\r\n", stat}};
}

// The left list is taken by value, so it can be extended and returned while the caller's lists
// stay as they were.
std::vector<PeerStep> operator+(std::vector<PeerStep> a, const std::vector<PeerStep>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every effect as one line, in the order the monitor used them.
class Recorder {
public:
    // Public so that a test can change it between checks; loadSettings returns a copy of its state
    // at that moment. The mutex does not cover it, so change it only while no monitor thread runs.
    MonitorSettings settings;

    explicit Recorder(const std::string& server) {
        settings.popServer = server;
        settings.popAddress = "ann@example.org";
        settings.popPassword = Password;
    }

    // The closures keep a pointer to this Recorder, so it must outlive whatever holds the effects.
    // The tests declare it before the monitor, and destruction in reverse order then ends the
    // monitor first.
    MonitorEffects Effects() {
        MonitorEffects fx;
        fx.loadSettings = [this] {
            Add("load");
            return settings;
        };
        fx.setButtonColor = [this](int c) { Add("color " + std::to_string(c)); };
        fx.refreshStatus = [this] { Add("status"); };
        fx.showEnded = [this] { Add("ended"); };
        fx.beep = [this](int hz, int ms) { Add("beep " + std::to_string(hz) + "/" + std::to_string(ms)); };
        // Both views are copied into strings at once, since the text behind a view need not
        // outlive the call.
        fx.showBox = [this](std::string_view t, std::string_view x) {
            Add("box " + std::string(t) + " / " + std::string(x));
        };
        fx.setTitle = [this](std::string_view t) { Add("title " + std::string(t)); };
        fx.restoreTitle = [this] { Add("restore title"); };
        fx.notifyLegacyHails = [this] { Add("legacy"); };
        // Joins the notes of the first count entries in table order: two hails noted "third" and
        // "first" give "prompt third first", so one comparison covers both number and order.
        fx.runPrompt = [this](const HailTable& hails, int count) {
            std::string line = "prompt";
            for (int i = 0; i < count; ++i) line += " " + hails[static_cast<std::size_t>(i)].Note;
            Add(line);
        };
        // Records the index of the last entry, not a count: two hails give "log 1", a hundred give
        // "log 99".
        fx.appendLog = [this](const HailTable&, int last) { Add("log " + std::to_string(last)); };
        return fx;
    }
    // Copies under the lock, so the caller can walk the result while a worker still adds to the
    // list.
    Calls Get() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The calls without loading the settings.
    Calls Shown() {
        Calls shown;
        for (const std::string& c : Get())
            if (c != "load") shown.push_back(c);
        return shown;
    }

private:
    // The effects funnel through here because a monitor calls them on its worker's thread while
    // the test's thread may be reading the list.
    void Add(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::mutex mutex_;
    Calls calls_;
};

// One check against a scripted server, as the monitor's worker runs it.
struct OneCheck {
    mail::Pop3Session pop;
    Event wake;
    // Starts at 0, the value the stop test below waits for as the sign that the monitor runs; here
    // no worker is there to set it.
    std::atomic<int> monitorStop{0};
    // Kept as a member so that a test can look at the stored hails after Run has returned.
    HailTable table{};

    explicit OneCheck(int timeoutMs = 5000) : pop(Options(timeoutMs)) {}
    // Static because it is called while pop is being initialised, before the members after it
    // exist.
    static mail::Pop3Options Options(int timeoutMs) {
        mail::Pop3Options o;
        o.timeoutMs = timeoutMs;
        return o;
    }
    // The stop source is new for each call and never asked to stop, so nothing but the dialogue or
    // a time-out ends the check. The members outlive the call: a second Run on the same object
    // goes on with the same session and table.
    CheckEnd Run(const MonitorEffects& fx) {
        std::stop_source stop;
        MonitorRun run{pop, wake, monitorStop, stop.get_token(), table};
        return CheckForHails(run, fx);
    }
};

// Message 2 is no hail, so DELE is expected for 1 and 3 alone. TOP asks in rising order, yet the
// newest hail must end up first in the table.
TEST(MailHailMonitorTest, HailsAreTakenNewestFirstAndDeletedOnceStored) {
    // The same dialogue runs with replies sent whole and byte by byte: a line end or final dot
    // split over several reads must not change the result.
    for (const Split split : {Split::Whole, Split::EveryByte}) {
        ScriptedMailPeer server(Login("+OK 3 900\r\n") +
                                    std::vector<PeerStep>{
                                        {"TOP 1 3\r\n", HailTop("10.0.0.1", "first")},
                                        {"DELE 1\r\n", "+OK deleted\r\n"},
                                        {"TOP 2 3\r\n", PlainTop},
                                        {"TOP 3 3\r\n", HailTop("10.0.0.3", "third")},
                                        {"DELE 3\r\n", "+OK deleted\r\n"},
                                        {"QUIT\r\n", "+OK bye\r\n"},
                                    },
                                split);
        Recorder rec(server.Server());
        OneCheck check;
        EXPECT_EQ(check.Run(rec.Effects()), CheckEnd::Next);
        // The log has both before QUIT makes the deletions final; the prompt comes after.
        EXPECT_EQ(rec.Shown(), (Calls{"log 1", "prompt third first"}));
        EXPECT_EQ(server.Mismatch(), "");
        const std::string sent = server.Received();
        EXPECT_LT(sent.find("DELE 3"), sent.find("QUIT"));
        EXPECT_EQ(sent.find("DELE 2"), std::string::npos);
        // Index 0 holds message 3, the last one taken, and index 1 holds message 1.
        EXPECT_EQ(check.table[0].Subject, "&&$~VANTRELMSG~$&&10.0.0.3");
        EXPECT_EQ(check.table[1].Ports, "R:7001 T:7002 F:7003");
    }
}

TEST(MailHailMonitorTest, AnOverlongTopReplyIsReadToItsEndAndDiscarded) {
    // Lines that look like replies inside the long message must not be taken for the next reply.
    std::string longTop = "+OK\r\nSubject: &&$~VANTRELMSG~$&&10.0.0.7\r\n\r\n";
    while (longTop.size() < 6000) longTop += "+OK this line belongs to the message body\r\n";
    // This line alone ends the reply. If the check stopped reading earlier, the rest of the body
    // would pass for the answer to TOP 2.
    longTop += ".\r\n";
    ScriptedMailPeer server(Login("+OK 2 9000\r\n") +
                                std::vector<PeerStep>{
                                    {"TOP 1 3\r\n", longTop},
                                    {"TOP 2 3\r\n", HailTop("10.0.0.2", "short")},
                                    {"DELE 2\r\n", "+OK\r\n"},
                                    {"QUIT\r\n", "+OK\r\n"},
                                },
                            Split::EveryByte);
    Recorder rec(server.Server());
    OneCheck check;
    EXPECT_EQ(check.Run(rec.Effects()), CheckEnd::Next);
    // "log 0" means one stored hail. The long message has a hail's subject but is neither stored
    // nor, as checked below, deleted.
    EXPECT_EQ(rec.Shown(), (Calls{"log 0", "prompt short"}));
    EXPECT_EQ(server.Mismatch(), "");
    EXPECT_EQ(server.Received().find("DELE 1"), std::string::npos);
}

TEST(MailHailMonitorTest, ASilentServerEndsTheCheckAfterTheTimeOut) {
    // The server greets, logs in, reports a message and then says nothing more.
    ScriptedMailPeer server(Login("+OK 1 300\r\n"));
    Recorder rec(server.Server());
    OneCheck check(300);
    // Next and not Ended: a server that falls silent after the login costs this check, but the
    // monitor goes on.
    EXPECT_EQ(check.Run(rec.Effects()), CheckEnd::Next);
    EXPECT_EQ(rec.Shown(), Calls{});
    // With the connection closed, a reply that comes late cannot be taken for an answer in a later
    // check.
    EXPECT_FALSE(check.pop.Connection().IsOpen());
}

TEST(MailHailMonitorTest, MoreThanAHundredHailsLeaveTheRestForTheNextCheck) {
    std::vector<PeerStep> steps = Login("+OK 101 99999\r\n");
    for (int n = 1; n <= 100; ++n) {
        // The note is the message's own number, so the order of the table can be read from the
        // prompt line.
        steps.push_back({"TOP " + std::to_string(n) + " 3\r\n", HailTop("10.0.0.1", std::to_string(n))});
        steps.push_back({"DELE " + std::to_string(n) + "\r\n", "+OK\r\n"});
    }
    steps.push_back({"QUIT\r\n", "+OK\r\n"});
    ScriptedMailPeer server(steps);
    Recorder rec(server.Server());
    OneCheck check;
    EXPECT_EQ(check.Run(rec.Effects()), CheckEnd::Next);
    EXPECT_EQ(server.Mismatch(), "");
    // Message 101 is not even asked for, so it stays on the server for a later check.
    EXPECT_EQ(server.Received().find("TOP 101"), std::string::npos);
    const Calls shown = rec.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "log 99");
    // The first 14 characters are enough to show that the two newest hails, 100 and 99, lead the
    // list.
    EXPECT_EQ(shown[1].substr(0, 14), "prompt 100 99 ");
    // Newest first puts message n at index 100 - n, so message 1 is at 99.
    EXPECT_EQ(check.table[99].Note, "1");
}

TEST(MailHailMonitorTest, OutcomesOfTheDialogue) {
    struct Case {
        const char* name;
        std::vector<PeerStep> steps;
        CheckEnd end;
        Calls shown;
        std::string address = "ann@example.org";
    };
    // A refused greeting or USER ends the monitor with a box, while a refused password or STAT
    // ends just this check. The server's text may repeat the password, so the title must show ***
    // in its place. A refused DELE is tried once more; the box comes after the second refusal, and
    // the hail is still logged and prompted.
    const std::vector<Case> cases = {
        {"greeting refused",
         {{"", "-ERR too busy\r\n"}, {"QUIT\r\n", ""}},
         CheckEnd::Ended,
         {"box Server error! / -ERR too busy"}},
        {"user refused",
         {{"", "+OK\r\n"},
          {"CAPA\r\n", "-ERR\r\n"},
          {"USER ann\r\n", "-ERR who?\r\n"},
          {"QUIT\r\n", "+OK\r\n"}},
         CheckEnd::Ended,
         {"box User name error! / -ERR who?"}},
        {"no reply to USER",
         {{"", "+OK\r\n"}, {"CAPA\r\n", "-ERR\r\n"}, {"USER ann\r\n", ""}},
         CheckEnd::Ended,
         {"box User name error! / Unknown error 1"}},
        {"password refused, and said so: the title for a while, the monitor goes on",
         {{"", "+OK\r\n"},
          {"CAPA\r\n", "-ERR\r\n"},
          {"USER ann\r\n", "+OK\r\n"},
          {"PASS " + Password + "\r\n", "-ERR [AUTH] Wrong password " + Password + "\r\n"},
          {"QUIT\r\n", "+OK\r\n"}},
         CheckEnd::Next,
         {"title -ERR [AUTH] Wrong password ***", "beep 2400/50", "restore title"}},
        {"password refused otherwise",
         {{"", "+OK\r\n"},
          {"CAPA\r\n", "-ERR\r\n"},
          {"USER ann\r\n", "+OK\r\n"},
          {"PASS " + Password + "\r\n", "-ERR locked\r\n"},
          {"QUIT\r\n", "+OK\r\n"}},
         CheckEnd::Next,
         {}},
        {"STAT 0 sends no TOP",
         Login("+OK 0 0\r\n") + std::vector<PeerStep>{{"QUIT\r\n", "+OK\r\n"}},
         CheckEnd::Next,
         {}},
        {"STAT refused",
         Login("-ERR no\r\n") + std::vector<PeerStep>{{"QUIT\r\n", "+OK\r\n"}},
         CheckEnd::Next,
         {}},
        {"a legacy hail stays on the server",
         Login("+OK 1 100\r\n") + std::vector<PeerStep>{{"TOP 1 3\r\n", LegacyTop}, {"QUIT\r\n", "+OK\r\n"}},
         CheckEnd::Next,
         {"legacy"}},
        {"a deletion refused twice",
         Login("+OK 1 100\r\n") + std::vector<PeerStep>{{"TOP 1 3\r\n", HailTop("10.0.0.1", "n")},
                                                        {"DELE 1\r\n", "-ERR no\r\n"},
                                                        {"DELE 1\r\n", "-ERR still no\r\n"},
                                                        {"QUIT\r\n", "+OK\r\n"}},
         CheckEnd::Next,
         {"box Attention! / Could not delete message on the server.", "log 0", "prompt n"}},
        {"a deletion refused once",
         Login("+OK 1 100\r\n") + std::vector<PeerStep>{{"TOP 1 3\r\n", HailTop("1.2.3.4", "n")},
                                                        {"DELE 1\r\n", "-ERR busy\r\n"},
                                                        {"DELE 1\r\n", "+OK\r\n"},
                                                        {"QUIT\r\n", "+OK\r\n"}},
         CheckEnd::Next,
         {"log 0", "prompt n"}},
        {"no @ in the address",
         {},
         CheckEnd::EndedBeeped,
         {"beep 1250/50", "box Attention! / Improper or NO setting for e-mail address."},
         "ann.example.org"},
    };
    for (const Case& c : cases) {
        ScriptedMailPeer server(c.steps);
        Recorder rec(server.Server());
        rec.settings.popAddress = c.address;
        OneCheck check(1000);
        EXPECT_EQ(check.Run(rec.Effects()), c.end) << c.name;
        EXPECT_EQ(rec.Shown(), c.shown) << c.name;
        // The case without steps has an improper address and is expected to end before any
        // dialogue, so there is nothing to compare.
        if (!c.steps.empty()) {
            EXPECT_EQ(server.Mismatch(), "") << c.name;
            const std::string sent = server.Received();
            // The password goes out in the PASS line only.
            const std::size_t first = sent.find(Password);
            // True when the password is absent or found once. The second search starts one
            // character past the first match, so a further copy anywhere later fails the case.
            EXPECT_TRUE(first == std::string::npos || sent.find(Password, first + 1) == std::string::npos)
                << c.name;
        }
    }
}

TEST(MailHailMonitorTest, EmptySettingsOrNoServerEndTheMonitorSilently) {
    Recorder rec("127.0.0.1:1");  // nothing listens on port 1
    OneCheck check;
    // A server that cannot be reached ends the monitor, unlike one that falls silent after the
    // login, which ends one check.
    EXPECT_EQ(check.Run(rec.Effects()), CheckEnd::Ended);
    rec.settings.popPassword.clear();
    EXPECT_EQ(check.Run(rec.Effects()), CheckEnd::Ended);
    EXPECT_EQ(rec.Shown(), Calls{});
}

// The worker: started, stopped while the server keeps it waiting for a
// reply, and ended with the button back and one tone.
TEST(MailHailMonitorTest, AStopDuringAReadEndsTheMonitorAtOnce) {
    // After CAPA the server reads on and answers nothing.
    ScriptedMailPeer server({{"", "+OK\r\n"}, {"CAPA\r\n", "-ERR\r\n"}});
    Recorder rec(server.Server());
    // Starts at 1, so a 0 seen later can come from the monitor alone and marks its start.
    std::atomic<int> monitorStop{1};
    {
        // Both figures are ten minutes in milliseconds, far longer than the test should take, so
        // the stop has to be what ends the blocked read.
        MailHailMonitor monitor(600000, monitorStop, rec.Effects(), 600000);
        // Once the monitor runs, give it a moment to reach the USER line,
        // whose reply the server holds back.
        while (monitorStop.load() != 0 && !monitor.Finished()) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        monitorStop = 1;
        monitor.RequestStop();
        monitor.StopAndJoin({});
        EXPECT_TRUE(monitor.Finished());
    }
    // Compared after the join, when the list can no longer grow. The first two lines mark the
    // start and the other four the end; the broken-off check itself must show nothing.
    EXPECT_EQ(rec.Shown(), (Calls{"color 2", "status", "color -1", "ended", "beep 1250/50", "status"}));
    EXPECT_EQ(monitorStop.load(), 1);
}

TEST(MailHailMonitorTest, AStopBetweenChecksEndsTheWait) {
    ScriptedMailPeer server(Login("+OK 0 0\r\n") + std::vector<PeerStep>{{"QUIT\r\n", "+OK\r\n"}});
    Recorder rec(server.Server());
    std::atomic<int> monitorStop{1};
    MailHailMonitor monitor(600000, monitorStop, rec.Effects());
    // The first check is over once QUIT has reached the server and it closed.
    server.Received();
    monitor.RequestStop();
    monitor.StopAndJoin({});
    // The same six lines as for a stop during a read, since a check that found no messages adds
    // none.
    EXPECT_EQ(rec.Shown(), (Calls{"color 2", "status", "color -1", "ended", "beep 1250/50", "status"}));
    EXPECT_EQ(server.Mismatch(), "");
}

// Seconds below 1 count as 1. The upper limit is the largest whole number of seconds whose
// milliseconds fit a 32-bit int: 2147483 gives 2147483000, while 2147484 would pass 2147483647 and
// is held at the same value.
TEST(MailHailMonitorTest, TheIntervalIsAtLeastASecondAndNeverOverflows) {
    const struct {
        int seconds;
        int ms;
    } cases[] = {{INT_MIN, 1000},
                 {-10, 1000},
                 {0, 1000},
                 {1, 1000},
                 {10, 10000},
                 {7200, 7200000},
                 {2147483, 2147483000},
                 {2147484, 2147483000},
                 {INT_MAX, 2147483000}};
    for (const auto& c : cases) EXPECT_EQ(MonitorIntervalMs(c.seconds), c.ms) << c.seconds;
}

TEST(MailHailMonitorTest, LegacyNoticeFlashesThreeTimes) {
    Calls calls;
    LegacyNoticeEffects fx;
    fx.beep = [&](int hz, int ms) {
        calls.push_back("beep " + std::to_string(hz) + "/" + std::to_string(ms));
    };
    fx.putStatus = [&](std::string_view t) { calls.push_back("status " + std::string(t)); };
    fx.restoreStatus = [&] { calls.push_back("restore"); };
    // Sleeps are recorded and not slept; in real time they would add up to 3 * 400 + 3500 = 4700
    // ms.
    fx.sleep = [&](int ms) { calls.push_back("sleep " + std::to_string(ms)); };
    NotifyLegacyHails(fx);
    const std::string text = "status Quillet HAIL message(s) detected on your mail server!";
    Calls expected;
    // Each round shows the text and blanks it again. After the third blank the text appears a
    // fourth time and stays for 3500 ms before the status is restored.
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), {"beep 2500/50", text, "sleep 200", "status ", "sleep 200"});
    expected.insert(expected.end(), {text, "sleep 3500", "restore"});
    EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace chat
