// SPDX-License-Identifier: MIT
#include "chat/mail_hail/mail_hail_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>
#include <thread>

#include "tests/chat/mail_hail/hail_printers.h"
#include "tests/support/scripted_mail_link.h"
#include "tests/support/scripted_mail_peer.h"

namespace chat {
namespace {

using testsupport::Client;
using testsupport::FakeClock;
using testsupport::MailEvent;
using testsupport::MailScript;
using testsupport::ScriptedMailLink;
using testsupport::Server;
using testsupport::Silence;
using Calls = std::vector<std::string>;
using Events = std::vector<MailEvent>;

const std::string Password = "Secret-4-ann";

// A hail as the mail system delivers it (the TOP reply's lines, dot-stuffed
// where needed, with the final ".").
std::string HailTop(const std::string& address, const std::string& note, const std::string& messageId = {}) {
    return "+OK\r\nDate: Mon, 1 Jun 2026 10:00:00 +0000\r\nFrom: sender@example.org\r\n" +
           (messageId.empty() ? std::string() : "Message-ID: " + messageId + "\r\n") +
           "Subject: &&$~VANTRELMSG~$&&" + address +
           "\r\n\r\nQL%Ports: R:7001 T:7002 F:7003\r\n"
           "QLH%Note: " +
           note + "\r\n\r\n.\r\n";
}
const std::string PlainTop = "+OK\r\nFrom: friend@example.org\r\nSubject: lunch\r\n\r\nSee you.\r\n.\r\n";
const std::string LegacyTop =
    "+OK\r\nFrom: old@example.org\r\nSubject: &&$~QUILLETMSG~$&&10.0.0.9\r\n\r\n.\r\n";

// The client's line and the server's answer, as one step.
Events Step(const std::string& command, const std::string& reply) {
    if (reply.empty()) return {Client(command + "\r\n")};
    return {Client(command + "\r\n"), Server(reply)};
}
Events operator+(Events a, const Events& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Events Greeting = {Server("+OK ready\r\n")};
Events Login(const std::string& stat) {
    return Greeting + Step("CAPA", "-ERR no capabilities\r\n") + Step("USER ann", "+OK\r\n") +
           Step("PASS " + Password, "+OK logged in\r\n") + Step("STAT", stat);
}
// TOP n 3 of a hail, its unique id asked, and its deletion.
Events TakeHail(int n, const std::string& top, const std::string& uid = "") {
    const std::string number = std::to_string(n);
    return Step("TOP " + number + " 3", top) +
           Step("UIDL " + number,
                uid.empty() ? "-ERR no UIDL here\r\n" : "+OK " + number + " " + uid + "\r\n") +
           Step("DELE " + number, "+OK deleted\r\n");
}
const Events QuitOk = Step("QUIT", "+OK bye\r\n");

// Every effect as one line, in the order the monitor used them; the log of
// identities is kept as the hail log keeps it.
class Recorder {
public:
    MonitorSettings settings;
    std::vector<HailIdentity> logged;

    Recorder() {
        settings.popServer = "127.0.0.1";
        settings.popAddress = "ann@example.org";
        settings.popPassword = Password;
    }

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
        fx.showBox = [this](std::string_view t, std::string_view x) {
            Add("box " + std::string(t) + " / " + std::string(x));
        };
        fx.setTitle = [this](std::string_view t) { Add("title " + std::string(t)); };
        fx.restoreTitle = [this] { Add("restore title"); };
        fx.showStatusText = [this](std::string_view t) { Add("status text " + std::string(t)); };
        fx.notifyLegacyHails = [this] { Add("legacy"); };
        fx.runPrompt = [this](const HailTable& hails, int count) {
            std::string line = "prompt";
            for (int i = 0; i < count; ++i) line += " " + hails[static_cast<std::size_t>(i)].Note;
            Add(line);
        };
        fx.appendLog = [this](const HailTable&, int last, std::span<const HailIdentity> identities) {
            EXPECT_EQ(identities.size(), static_cast<std::size_t>(last + 1));
            std::lock_guard lock(mutex_);
            logged.insert(logged.begin(), identities.begin(), identities.end());
            calls_.push_back("log " + std::to_string(last));
        };
        fx.alreadyLogged = [this](const HailIdentity& identity) {
            std::lock_guard lock(mutex_);
            return std::any_of(logged.begin(), logged.end(),
                               [&](const HailIdentity& l) { return SameHail(l, identity); });
        };
        return fx;
    }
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
    void Clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    void Add(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::mutex mutex_;
    Calls calls_;
};

// Checks against a scripted server in memory, one script per connection,
// as the monitor's worker runs them, on a clock that only counts.
struct Checks {
    FakeClock clock;
    ScriptedMailLink link;
    mail::Pop3Session pop;
    std::atomic<int> monitorStop{0};
    HailTable table{};
    std::stop_source stop;

    explicit Checks(std::vector<MailScript> scripts)
        : link(clock, Loopback(std::move(scripts))), pop(link, Options()) {}
    explicit Checks(Events events, bool split = false)
        : Checks(std::vector<MailScript>{MailScript{.events = std::move(events), .split = split}}) {}

    static std::vector<MailScript> Loopback(std::vector<MailScript> scripts) {
        for (MailScript& s : scripts) s.loopback = true;
        return scripts;
    }
    static mail::Pop3Options Options() {
        mail::Pop3Options o;
        o.timeoutMs = MonitorReplyTimeoutMs;
        return o;
    }
    MonitorRun Run() { return MonitorRun{pop, clock, monitorStop, stop.get_token(), table}; }
    CheckEnd Check(const MonitorEffects& fx) {
        MonitorRun run = Run();
        return CheckForHails(run, fx);
    }
    long long Elapsed() { return clock.Now().count(); }
};

TEST(MailHailMonitorTest, HailsAreTakenNewestFirstAndDeletedOnceStored) {
    for (const bool split : {false, true}) {
        Checks checks(Login("+OK 3 900\r\n") + TakeHail(1, HailTop("10.0.0.1", "first"), "u1") +
                          Step("TOP 2 3", PlainTop) + TakeHail(3, HailTop("10.0.0.3", "third"), "u3") +
                          QuitOk,
                      split);
        Recorder rec;
        EXPECT_EQ(checks.Check(rec.Effects()), CheckEnd::Next);
        // The log has both before QUIT makes the deletions final; the prompt comes after.
        EXPECT_EQ(rec.Shown(), (Calls{"log 1", "prompt third first"}));
        EXPECT_TRUE(checks.link.Done()) << checks.link.Left() << checks.link.Mismatch();
        const std::string sent = checks.link.Sent();
        EXPECT_LT(sent.find("DELE 3"), sent.find("QUIT"));
        EXPECT_EQ(sent.find("DELE 2"), std::string::npos);
        EXPECT_EQ(checks.table[0].Subject, "&&$~VANTRELMSG~$&&10.0.0.3");
        EXPECT_EQ(checks.table[1].Ports, "R:7001 T:7002 F:7003");
        EXPECT_EQ(rec.logged, (std::vector<HailIdentity>{{"u3", ""}, {"u1", ""}}));
        EXPECT_EQ(checks.Elapsed(), 0);
    }
}

TEST(MailHailMonitorTest, AnOverlongTopReplyIsReadToItsEndAndDiscarded) {
    // Lines that look like replies inside the long message must not be taken for the next reply.
    std::string longTop = "+OK\r\nSubject: &&$~VANTRELMSG~$&&10.0.0.7\r\n\r\n";
    while (longTop.size() < 6000) longTop += "+OK this line belongs to the message body\r\n";
    longTop += ".\r\n";
    Checks checks(Login("+OK 2 9000\r\n") + Step("TOP 1 3", longTop) +
                      TakeHail(2, HailTop("10.0.0.2", "short")) + QuitOk,
                  true);
    Recorder rec;
    EXPECT_EQ(checks.Check(rec.Effects()), CheckEnd::Next);
    EXPECT_EQ(rec.Shown(), (Calls{"log 0", "prompt short"}));
    EXPECT_TRUE(checks.link.Done()) << checks.link.Left() << checks.link.Mismatch();
    EXPECT_EQ(checks.link.Sent().find("DELE 1"), std::string::npos);
}

TEST(MailHailMonitorTest, MoreThanAHundredHailsLeaveTheRestForTheNextCheck) {
    Events events = Login("+OK 101 99999\r\n");
    for (int n = 1; n <= 100; ++n) events = events + TakeHail(n, HailTop("10.0.0.1", std::to_string(n)));
    Checks checks(events + QuitOk);
    Recorder rec;
    EXPECT_EQ(checks.Check(rec.Effects()), CheckEnd::Next);
    EXPECT_TRUE(checks.link.Done()) << checks.link.Left() << checks.link.Mismatch();
    EXPECT_EQ(checks.link.Sent().find("TOP 101"), std::string::npos);
    const Calls shown = rec.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "log 99");
    EXPECT_EQ(shown[1].substr(0, 14), "prompt 100 99 ");
    EXPECT_EQ(checks.table[99].Note, "1");
}

// Every way a check can end, as the user sees it, how long it took on the
// clock, and what the server got.
TEST(MailHailMonitorTest, OutcomesOfTheDialogue) {
    struct Case {
        const char* name;
        Events events;
        CheckEnd end;
        Calls shown;
        long long elapsedMs = 0;
        std::string address = "ann@example.org";
        bool loopback = true;
        bool allowPlain = false;
    };
    const Events userAndPass = Greeting + Step("CAPA", "-ERR\r\n") + Step("USER ann", "+OK\r\n");
    const std::vector<Case> cases = {
        {"greeting refused",
         {Server("-ERR too busy\r\n")},
         CheckEnd::Ended,
         {"box Server error! / -ERR too busy"}},
        {"no greeting: QUIT waits briefly",
         {Silence(), Client("QUIT\r\n")},
         CheckEnd::Ended,
         {"box Server error! / Unknown error 1"},
         30000 + QuitAfterFailureWaitMs},
        {"user refused",
         Greeting + Step("CAPA", "-ERR\r\n") + Step("USER ann", "-ERR who?\r\n") + QuitOk,
         CheckEnd::Ended,
         {"box User name error! / -ERR who?"}},
        {"no reply to USER: QUIT waits briefly",
         Greeting + Step("CAPA", "-ERR\r\n") + Step("USER ann", "") + Step("QUIT", ""),
         CheckEnd::Ended,
         {"box User name error! / Unknown error 1"},
         30000 + QuitAfterFailureWaitMs},
        {"password refused, and said so: the title for a while, the monitor goes on",
         userAndPass + Step("PASS " + Password, "-ERR [AUTH] Wrong password " + Password + "\r\n") + QuitOk,
         CheckEnd::Next,
         {"title -ERR [AUTH] The password was refused.", "beep 2400/50", "restore title"},
         PasswordTitleMs},
        // The password echoed in another form never reaches the title.
        {"password refused, echoed in upper case",
         userAndPass + Step("PASS " + Password, "-ERR password=SECRET-4-ANN\r\n") + QuitOk,
         CheckEnd::Next,
         {"title -ERR The password was refused.", "beep 2400/50", "restore title"},
         PasswordTitleMs},
        {"password refused, echoed split by a control byte",
         userAndPass + Step("PASS " + Password, "-ERR bad password Secret-4\x01-ann\r\n") + QuitOk,
         CheckEnd::Next,
         {"title -ERR The password was refused.", "beep 2400/50", "restore title"},
         PasswordTitleMs},
        {"password refused otherwise",
         userAndPass + Step("PASS " + Password, "-ERR locked\r\n") + QuitOk,
         CheckEnd::Next,
         {}},
        {"no reply to PASS: the monitor goes on",
         userAndPass + Step("PASS " + Password, "") + Step("QUIT", ""),
         CheckEnd::Next,
         {},
         30000 + QuitAfterFailureWaitMs},
        {"a server elsewhere without encryption: the password stays home",
         Greeting + Step("CAPA", "+OK\r\nUSER\r\n.\r\n") + QuitOk,
         CheckEnd::Next,
         {"status text Password not sent: the mail server offers no encryption!", "beep 2400/50"},
         0,
         "ann@example.org",
         false},
        {"a server elsewhere without encryption, plain text allowed for the account",
         Greeting + Step("CAPA", "+OK\r\nUSER\r\n.\r\n") + Step("USER ann", "+OK\r\n") +
             Step("PASS " + Password, "+OK\r\n") + Step("STAT", "+OK 0 0\r\n") + QuitOk,
         CheckEnd::Next,
         {},
         0,
         "ann@example.org",
         false,
         true},
        {"STAT 0 sends no TOP", Login("+OK 0 0\r\n") + QuitOk, CheckEnd::Next, {}},
        {"STAT refused", Login("-ERR no\r\n") + QuitOk, CheckEnd::Next, {}},
        {"no reply to STAT",
         Login("") + Step("QUIT", ""),
         CheckEnd::Next,
         {},
         30000 + QuitAfterFailureWaitMs},
        {"a legacy hail stays on the server",
         Login("+OK 1 100\r\n") + Step("TOP 1 3", LegacyTop) + QuitOk,
         CheckEnd::Next,
         {"legacy"}},
        {"a message gone since STAT",
         Login("+OK 2 100\r\n") + Step("TOP 1 3", "-ERR no such message\r\n") +
             TakeHail(2, HailTop("10.0.0.2", "two")) + QuitOk,
         CheckEnd::Next,
         {"log 0", "prompt two"}},
        {"a UIDL reply that names no id: the hail is taken all the same",
         Login("+OK 1 100\r\n") + Step("TOP 1 3", HailTop("10.0.0.1", "n")) + Step("UIDL 1", "+OK\r\n") +
             Step("DELE 1", "+OK\r\n") + QuitOk,
         CheckEnd::Next,
         {"log 0", "prompt n"}},
        {"a deletion refused twice",
         Login("+OK 1 100\r\n") + Step("TOP 1 3", HailTop("10.0.0.1", "n")) + Step("UIDL 1", "+OK 1 x\r\n") +
             Step("DELE 1", "-ERR no\r\n") + Step("DELE 1", "-ERR still no\r\n") + QuitOk,
         CheckEnd::Next,
         {"box Attention! / Could not delete message on the server.", "log 0", "prompt n"},
         DeleteRetryMs},
        {"a deletion refused once",
         Login("+OK 1 100\r\n") + Step("TOP 1 3", HailTop("1.2.3.4", "n")) + Step("UIDL 1", "+OK 1 x\r\n") +
             Step("DELE 1", "-ERR busy\r\n") + Step("DELE 1", "+OK\r\n") + QuitOk,
         CheckEnd::Next,
         {"log 0", "prompt n"},
         DeleteRetryMs},
        {"no @ in the address",
         {},
         CheckEnd::EndedBeeped,
         {"beep 1250/50", "box Attention! / Improper or NO setting for e-mail address."},
         0,
         "ann.example.org"},
    };
    for (const Case& c : cases) {
        Recorder rec;
        rec.settings.popAddress = c.address;
        rec.settings.allowPlainTextPassword = c.allowPlain;
        MailScript script{.events = c.events, .loopback = c.loopback};
        FakeClock clock;
        ScriptedMailLink link(clock, script);
        mail::Pop3Session pop(link, Checks::Options());
        std::atomic<int> monitorStop{0};
        HailTable table{};
        std::stop_source stop;
        MonitorRun run{pop, clock, monitorStop, stop.get_token(), table};
        EXPECT_EQ(CheckForHails(run, rec.Effects()), c.end) << c.name;
        EXPECT_EQ(rec.Shown(), c.shown) << c.name;
        EXPECT_EQ(clock.Now().count(), c.elapsedMs) << c.name;
        if (!c.events.empty()) {
            EXPECT_TRUE(link.Done()) << c.name << ": " << link.Left() << link.Mismatch();
        }
        // The password goes out in the PASS line only, and never to a server elsewhere unencrypted.
        const std::string sent = link.Sent();
        const std::size_t first = sent.find(Password);
        EXPECT_TRUE(first == std::string::npos || sent.find(Password, first + 1) == std::string::npos)
            << c.name;
        if (!c.loopback && !c.allowPlain) {
            EXPECT_EQ(first, std::string::npos) << c.name;
        }
    }
}

TEST(MailHailMonitorTest, EmptySettingsOrNoServerEndTheMonitorSilently) {
    Checks checks(std::vector<MailScript>{
        MailScript{.connectError = mail::MailError::ConnectFailed, .systemError = 111}});
    Recorder rec;
    EXPECT_EQ(checks.Check(rec.Effects()), CheckEnd::Ended);
    rec.settings.popPassword.clear();
    EXPECT_EQ(checks.Check(rec.Effects()), CheckEnd::Ended);
    EXPECT_EQ(rec.Shown(), Calls{});
}

// A server that goes silent after the monitor took a hail (USER, PASS, STAT,
// TOP 1, DELE 1, TOP 2, then nothing): the check ends after the one reply
// time-out and a brief wait for QUIT, and the user is prompted for the hail
// taken. The server never saw QUIT, so the hail is there again at the next
// check: it is deleted again, but neither shown nor logged a second time.
TEST(MailHailMonitorTest, AHailWhoseDeletionWasNotFinalIsDeletedAgainButNotShownTwice) {
    const std::string hail = HailTop("10.0.0.1", "once", "<hail-1@example.org>");
    for (const bool uidl : {true, false}) {
        const std::string uid = uidl ? "uid-1" : "";
        Checks checks(std::vector<MailScript>{
            {.events =
                 Login("+OK 2 900\r\n") + TakeHail(1, hail, uid) + Step("TOP 2 3", "") + Step("QUIT", "")},
            {.events = Login("+OK 2 900\r\n") + TakeHail(1, hail, uid) +
                       TakeHail(2, HailTop("10.0.0.2", "new", "<hail-2@example.org>"), uidl ? "uid-2" : "") +
                       QuitOk},
            {.events = Login("+OK 0 0\r\n") + QuitOk}});
        Recorder rec;
        EXPECT_EQ(checks.Check(rec.Effects()), CheckEnd::Next);
        EXPECT_EQ(rec.Shown(), (Calls{"log 0", "prompt once"}));
        EXPECT_EQ(checks.Elapsed(), MonitorReplyTimeoutMs + QuitAfterFailureWaitMs)
            << "not a second full wait";
        rec.Clear();
        EXPECT_EQ(checks.Check(rec.Effects()), CheckEnd::Next);
        EXPECT_EQ(rec.Shown(), (Calls{"log 0", "prompt new"})) << (uidl ? "by UIDL" : "by Message-ID");
        EXPECT_EQ(rec.logged.size(), 2u);
        EXPECT_EQ(checks.Check(rec.Effects()), CheckEnd::Next);
        EXPECT_TRUE(checks.link.Done()) << checks.link.Left() << checks.link.Mismatch();
    }
}

TEST(MailHailMonitorTest, TheSameMessageIdUnderAnotherUidlIsAnotherMail) {
    Checks checks(Login("+OK 1 900\r\n") + TakeHail(1, HailTop("10.0.0.1", "again", "<same@x>"), "uid-9") +
                  QuitOk);
    Recorder rec;
    rec.logged = {{"uid-1", "<same@x>"}};
    EXPECT_EQ(checks.Check(rec.Effects()), CheckEnd::Next);
    EXPECT_EQ(rec.Shown(), (Calls{"log 0", "prompt again"}));
}

// The monitor's loop: checks at the interval, on the clock; a stop request
// during the wait ends it at once, with the button back and one tone.
TEST(MailHailMonitorTest, TheLoopChecksAtTheIntervalUntilStopped) {
    Checks checks(std::vector<MailScript>{{.events = Login("+OK 0 0\r\n") + QuitOk},
                                          {.events = Login("+OK 0 0\r\n") + QuitOk}});
    int pauses = 0;
    checks.clock.onPause = [&](Clock::Duration) {
        if (++pauses == 2) checks.stop.request_stop();
    };
    Recorder rec;
    MonitorRun run = checks.Run();
    MonitorMailHails(run, 10000, rec.Effects());
    EXPECT_EQ(checks.clock.Pauses(),
              (std::vector<Clock::Duration>{Clock::Duration(10000), Clock::Duration(10000)}));
    EXPECT_EQ(rec.Get(),
              (Calls{"color 2", "status", "load", "load", "color -1", "ended", "beep 1250/50", "status"}));
    EXPECT_EQ(checks.monitorStop.load(), 1);
    EXPECT_TRUE(checks.link.Done()) << checks.link.Left();
}

TEST(MailHailMonitorTest, AnEndingCheckEndsTheLoopWithItsToneOnce) {
    Checks checks(std::vector<MailScript>{});
    Recorder rec;
    rec.settings.popAddress = "no-at-sign";
    MonitorRun run = checks.Run();
    MonitorMailHails(run, 10000, rec.Effects());
    EXPECT_EQ(rec.Shown(), (Calls{"color 2", "status", "beep 1250/50",
                                  "box Attention! / Improper or NO setting for e-mail address.", "color -1",
                                  "ended", "status"}));
}

// The worker over the real transport: started, stopped while the server keeps
// it waiting for a reply, and ended with the button back and one tone.
TEST(MailHailMonitorTest, AStopDuringAReadEndsTheWorkerAtOnce) {
    using testsupport::ScriptedMailPeer;
    // After CAPA the server reads on and answers nothing.
    ScriptedMailPeer server({{"", "+OK\r\n"}, {"CAPA\r\n", "-ERR\r\n"}});
    Recorder rec;
    rec.settings.popServer = server.Server();
    std::atomic<int> monitorStop{1};
    {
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
    EXPECT_EQ(rec.Shown(), (Calls{"color 2", "status", "color -1", "ended", "beep 1250/50", "status"}));
    EXPECT_EQ(monitorStop.load(), 1);
}

TEST(MailHailMonitorTest, AStopBetweenChecksEndsTheWorkersWait) {
    using testsupport::PeerStep;
    using testsupport::ScriptedMailPeer;
    ScriptedMailPeer server({{"", "+OK\r\n"},
                             {"CAPA\r\n", "-ERR\r\n"},
                             {"USER ann\r\n", "+OK\r\n"},
                             {"PASS " + Password + "\r\n", "+OK\r\n"},
                             {"STAT\r\n", "+OK 0 0\r\n"},
                             {"QUIT\r\n", "+OK\r\n"}});
    Recorder rec;
    rec.settings.popServer = server.Server();
    std::atomic<int> monitorStop{1};
    MailHailMonitor monitor(600000, monitorStop, rec.Effects());
    // The first check is over once QUIT has reached the server and it closed.
    server.Received();
    monitor.RequestStop();
    monitor.StopAndJoin({});
    EXPECT_EQ(rec.Shown(), (Calls{"color 2", "status", "color -1", "ended", "beep 1250/50", "status"}));
    EXPECT_EQ(server.Mismatch(), "");
}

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
    fx.sleep = [&](int ms) { calls.push_back("sleep " + std::to_string(ms)); };
    NotifyLegacyHails(fx);
    const std::string text = "status Quillet HAIL message(s) detected on your mail server!";
    Calls expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), {"beep 2500/50", text, "sleep 200", "status ", "sleep 200"});
    expected.insert(expected.end(), {text, "sleep 3500", "restore"});
    EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace chat
