// SPDX-License-Identifier: MIT
// The check workers' runs over a scripted POP3 server in memory, on a clock
// that only counts: every failure of Part "POP3 session" per worker family,
// the texts shown and when, what reaches the server, and the loop going on.

#include "mailcheck/check/check_run.h"

#include <gtest/gtest.h>

#include "mailcheck/check/mailbox.h"
#include "mailcheck/state/checker_flags.h"
#include "shared/mail/hail_markers.h"
#include "tests/mailcheck/mailcheck_printers.h"
#include "tests/support/scripted_mail_link.h"

namespace mailcheck {
namespace {

using testsupport::Client;
using testsupport::FakeClock;
using testsupport::MailEvent;
using testsupport::MailScript;
using testsupport::ScriptedMailLink;
using testsupport::Server;
using testsupport::Silence;
using Events = std::vector<MailEvent>;
using Calls = std::vector<std::string>;

// One exchange of the script. An empty reply leaves out the server's event, so the client's
// command goes unanswered; the cases for missing replies are built this way.
Events Step(const std::string& command, const std::string& reply) {
    if (reply.empty()) return {Client(command + "\r\n")};
    return {Client(command + "\r\n"), Server(reply)};
}
// Joins scripts in the order they are played. The left side is taken by value, so the shared
// pieces such as Greeting stay unchanged when they start a chain.
Events operator+(Events a, const Events& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Events Greeting = {Server("+OK ready\r\n")};
// This list offers no STLS, so a session that gets it has no encryption to switch to. The
// certificate case below scripts its own CAPA answer for that reason.
const Events Capa = Step("CAPA", "+OK\r\nUSER\r\nTOP\r\n.\r\n");
// A complete login up to the answer to STAT, which each test chooses. With an empty string STAT is
// sent but never answered.
Events Login(const std::string& stat) {
    return Greeting + Capa + Step("USER ann", "+OK\r\n") + Step("PASS pw-9", "+OK\r\n") + Step("STAT", stat);
}
const Events Quit = Step("QUIT", "");  // the checker does not wait for QUIT's answer

// Settings complete enough for a check to run; a test changes only what it is about. The user name
// and password must match the USER and PASS commands in Login.
CheckerSettings Account() {
    CheckerSettings s;
    s.MailServer = "mail.example.org";
    s.UserName = "ann";
    s.Password = "pw-9";
    // This does not silence the recorder: notifyUser is still called, and tests below expect its
    // "notify" lines.
    s.NotifyMethod = NotifyNone;
    return s;
}

// Every effect as one line, in order; the status texts with the time they showed.
struct Recorder {
    // Not owned. It must point to the clock that the link uses, and be set before a status is
    // shown, because showStatus reads the time from it.
    FakeClock* clock = nullptr;
    // Handed out afresh at each loadSettings call, so a test may change it after the recorder is
    // made but before the run.
    CheckerSettings settings = Account();
    Calls calls{};
    int color = NotCheckingColor;

    // The functions capture this recorder by address, so it must stay in place and outlive the run
    // that uses them.
    CheckEffects Effects() {
        CheckEffects fx;
        fx.clock = clock;
        fx.loadSettings = [this] { return settings; };
        fx.showStatus = [this](const std::string& t) {
            // The time is the clock's count in milliseconds since the test began: a text shown
            // after a two-second pause ends in " @2000".
            calls.push_back("status " + t + " @" + std::to_string(clock->Now().count()));
        };
        fx.showTitle = [this](const std::string& t) { calls.push_back("title " + t); };
        // Reads back what setStatusColor stored, so code that saves the colour and restores it
        // later sees its own changes.
        fx.statusColor = [this] { return color; };
        fx.setStatusColor = [this](int c) {
            color = c;
            calls.push_back("color " + std::to_string(c));
        };
        fx.enableStatus = [] {};
        fx.playTune = [this](const std::vector<Note>& tune) {
            // Tunes are told apart by their notes. One that equals neither known tune is recorded
            // as plain "tune" and so fails a comparison that expects a named one.
            calls.push_back(tune == HailTune ? "hail tune" : tune == MailTune ? "mail tune" : "tune");
        };
        fx.notifyUser = [this](const CheckerSettings&, const std::string& status, std::stop_token) {
            calls.push_back("notify " + status);
        };
        fx.startMailProgram = [this] { calls.push_back("mail program"); };
        fx.chatProgramRunning = [] { return false; };
        fx.startChatProgram = [this](const CheckerSettings&) { calls.push_back("chat program"); };
        fx.runPreview = [this](std::stop_token) { calls.push_back("preview"); };
        return fx;
    }
};

class CheckRun : public ::testing::Test {
protected:
    // The flags are shared by the whole program, so a value left by one test would hold up or end
    // the checks of the next. Tests that run several cases and depend on the flags call this again
    // for each case.
    void SetUp() override {
        ChecksPaused = 0;
        PreviewRequested = 0;
        HailFound = 0;
        StopAutocheck = 0;
    }
};

// One way a check can fail, with what both worker families must show for it. The two texts differ
// where the autocheck adds a number, as in "Connect error 1!" for "Connect error!".
struct FailureCase {
    // Besides labelling a failure, the name selects the extra checks at the end of the loop.
    // Renaming a case there without changing the comparison would silently drop its check.
    const char* name;
    MailScript script;
    std::string once;       // CheckOnceWorker's text
    std::string autocheck;  // AutocheckWorker's text ("" = the same)
    long long waitedMs;     // reply time-outs before the 2000 ms pause
    std::string server = "mail.example.org";
};

// A server on this machine (the password may go in plain text), and one elsewhere.
MailScript Loopback(Events events) { return MailScript{.events = std::move(events), .loopback = true}; }
MailScript Elsewhere(Events events) { return MailScript{.events = std::move(events)}; }

// Counts the places where part starts, overlapping ones included, since the search resumes one
// character further on: "aa" is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Part "POP3 session", failure handling, both families: each failure waits
// 2000 ms, then shows its text, and the session ends.
TEST_F(CheckRun, EveryFailedStepShowsItsTextAfterTwoSeconds) {
    // The cases follow the order of a session, from the host name to STAT, and close with the two
    // about encryption. A missing reply costs ReplyWaitMs before the pause; a refusal or an
    // overlong line costs no waiting.
    const std::vector<FailureCase> cases = {
        {"host not found", MailScript{.connectError = mail::MailError::HostNotFound}, "Can't get host name!",
         "", 0},
        {"a setting that is no host[:port]", MailScript{}, "Can't get host name!", "", 0, "bad:port:setting"},
        {"connection refused", MailScript{.connectError = mail::MailError::ConnectFailed, .systemError = 111},
         "Can't connect to port!", "", 0},
        {"no greeting", Loopback({Silence()}), "Connect error!", "Connect error 1!", ReplyWaitMs},
        {"a greeting without a line end", Loopback({Server("+OK ready but never ending")}), "Connect error!",
         "Connect error 1!", ReplyWaitMs},
        {"greeting refused", Loopback({Server("-ERR go away\r\n")}), "-ERR go away", "", 0},
        {"a greeting line longer than any server needs",
         Loopback({Server(std::string(MaxReplyLine + 1, 'x') + "\r\n")}), "Server reply too long!", "", 0},
        {"no reply to USER", Loopback(Greeting + Capa + Step("USER ann", "")), "Connect error!",
         "Connect error 2!", ReplyWaitMs},
        {"USER refused", Loopback(Greeting + Capa + Step("USER ann", "-ERR unknown user\r\n")),
         "-ERR unknown user", "", 0},
        {"no reply to PASS", Loopback(Greeting + Capa + Step("USER ann", "+OK\r\n") + Step("PASS pw-9", "")),
         "Connect error!", "Connect error 4!", ReplyWaitMs},
        {"PASS refused: the status word and a reason, never the server's text",
         Loopback(Greeting + Capa + Step("USER ann", "+OK\r\n") +
                  Step("PASS pw-9", "-ERR [AUTH] Authentication failed for PW-9\r\n")),
         "-ERR [AUTH] The login was refused.", "", 0},
        {"PASS refused, the password echoed split by a control byte",
         Loopback(Greeting + Capa + Step("USER ann", "+OK\r\n") +
                  Step("PASS pw-9",
                       "-ERR password pw-\x02"
                       "9\r\n")),
         "-ERR The password was refused.", "", 0},
        {"no reply to STAT", Loopback(Login("")), "STAT error!", "", ReplyWaitMs},
        {"STAT refused", Loopback(Login("-ERR maildrop locked\r\n")), "-ERR maildrop locked", "", 0},
        {"no encryption on a server elsewhere: the password stays home", Elsewhere(Greeting + Capa),
         std::string(PlainTextRefusedText), "", 0},
        {"TLS refused by the certificate",
         MailScript{.events = Greeting + Step("CAPA", "+OK\r\nSTLS\r\n.\r\n") + Step("STLS", "+OK\r\n"),
                    .tlsFailure = "certificate verify failed"},
         "TLS error! certificate verify failed", "", 0},
    };
    for (const FailureCase& c : cases) {
        for (const WorkerFamily family : {WorkerFamily::CheckOnce, WorkerFamily::Autocheck}) {
            // The test framework clears the flags once per test, not once per case and family, so
            // it is repeated here. The clock, link, session and recorder are also new each time,
            // which makes the times start at 0.
            SetUp();
            FakeClock clock;
            ScriptedMailLink link(clock, c.script);
            mail::Pop3Session pop(link, CheckerPop3Options());
            Recorder rec{.clock = &clock};
            rec.settings.MailServer = c.server;
            // Done means that the check ran to its end, not that it succeeded: a failure that has
            // been shown gives the same result.
            EXPECT_EQ(RunOneCheck(pop, family, {}, rec.Effects()), CheckEnd::Done) << c.name;
            const std::string text =
                family == WorkerFamily::Autocheck && !c.autocheck.empty() ? c.autocheck : c.once;
            EXPECT_EQ(rec.calls,
                      (Calls{"title " + c.server, "status Checking for mail @0",
                             "status " + text + " @" + std::to_string(c.waitedMs + FailurePauseMs)}))
                << c.name;
            // Waiting for a reply moves the clock but is not listed as a pause. Exactly one pause
            // must therefore appear, even where waitedMs is not 0.
            EXPECT_EQ(clock.Pauses(), (std::vector<Clock::Duration>{Clock::Duration(FailurePauseMs)}))
                << c.name;
            EXPECT_FALSE(link.IsOpen()) << c.name;
            // The password may be sent once, with PASS, or not at all when the session fails
            // earlier. A second copy would mean that the login was repeated.
            EXPECT_LE(Count(link.Sent(), "pw-9"), 1u) << c.name;
            const std::string name = c.name;
            if (name == "greeting refused") {
                // After a refused greeting the client sends nothing at all, not even QUIT.
                EXPECT_EQ(link.Sent(), "");
            }
            if (name == "no greeting") {
                EXPECT_EQ(link.Sent(), "QUIT\r\n");  // and the connection closed, not left to time out
            }
            if (name.starts_with("no encryption")) {
                // The client asks what the server offers, finds no encryption and leaves, so not
                // even the user name is sent.
                EXPECT_EQ(link.Sent(), "CAPA\r\nQUIT\r\n");
            }
        }
    }
}

TEST_F(CheckRun, ACheckShowsTheCountAndTheHailScanFetchesEveryHead) {
    // The head of a message that counts as a hail: its header starts with the tag, followed by an
    // address. The blank line ends the headers and the dot ends the reply.
    const std::string hailHead = "+OK\r\n" + std::string(mail::HailSubjectTag) + "10.0.0.1\r\n\r\n.\r\n";
    FakeClock clock;
    // TOP asks for 0 lines of the body, so only headers are fetched. The refusal for message 3
    // must not fail the check: the count is still shown and QUIT still follows.
    ScriptedMailLink link(clock,
                          Loopback(Login("+OK 3 900\r\n") + Step("TOP 1 0", "+OK\r\nSubject: a\r\n.\r\n") +
                                   Step("TOP 2 0", hailHead) + Step("TOP 3 0", "-ERR gone\r\n") + Quit));
    mail::Pop3Session pop(link, CheckerPop3Options());
    Recorder rec{.clock = &clock};
    rec.settings.HailDetection = 1;
    rec.settings.NotifyWhen = OnlyWhenMail;
    EXPECT_EQ(RunOneCheck(pop, WorkerFamily::CheckOnce, {}, rec.Effects()), CheckEnd::Done);
    // The hail tune comes before the count, because the scan runs between STAT and the status
    // text.
    EXPECT_EQ(rec.calls, (Calls{"title mail.example.org", "status Checking for mail @0", "hail tune",
                                "status CL : 3 message(s) @0", "notify CL : 3 message(s)"}));
    // Done() requires the script to be used up, which proves that message 3 was asked for although
    // the hail had been found in message 2.
    EXPECT_TRUE(link.Done()) << link.Left() << link.Mismatch();
    EXPECT_EQ(HailFound.load(), 1);
}

TEST_F(CheckRun, FailuresOfTheHailScan) {
    const struct {
        const char* name;
        Events top;
        std::string text;
        long long at;
    } cases[] = {
        {"no reply to TOP", Step("TOP 1 0", ""), "TOP error!", ReplyWaitMs + FailurePauseMs},
    };
    // With no answer to TOP, the time of the text is the wait for the reply plus the pause before
    // a failure is shown. The count from STAT, though already known, must not be the last text.
    for (const auto& c : cases) {
        SetUp();
        FakeClock clock;
        ScriptedMailLink link(clock, Loopback(Login("+OK 1 900\r\n") + c.top));
        mail::Pop3Session pop(link, CheckerPop3Options());
        Recorder rec{.clock = &clock};
        rec.settings.HailDetection = 1;
        EXPECT_EQ(RunOneCheck(pop, WorkerFamily::Autocheck, {}, rec.Effects()), CheckEnd::Done) << c.name;
        EXPECT_EQ(rec.calls.back(), "status " + c.text + " @" + std::to_string(c.at)) << c.name;
        EXPECT_FALSE(link.IsOpen()) << c.name;
    }
}

// One message too large for the scan (1.2 MB of headers, or a TOP status
// line over 64 KiB) is skipped: it cost the connection, so the rest are
// scanned over a new one; the count shows and a hail behind it is seen.
// Only when the new connection fails does the check fail, with its text.
TEST_F(CheckRun, AMessageTooLargeToScanIsSkippedAndAHailBehindItIsSeen) {
    // Each filler line has 10 + 1000 + 2 = 1012 bytes. With the 5 bytes of the status line, 1186
    // of them give 1,200,237 bytes, the first total to reach the loop's limit and well over 1 MiB
    // (1,048,576).
    std::string huge = "+OK\r\n";
    while (huge.size() < 1200 * 1000) huge += "X-Filler: " + std::string(1000, 'f') + "\r\n";
    huge += ".\r\n";
    const std::string hailHead = "+OK\r\n" + std::string(mail::HailSubjectTag) + "10.0.0.1\r\n\r\n.\r\n";
    const Events first = Login("+OK 3 1201000\r\n") + Step("TOP 1 0", "+OK\r\nSubject: a\r\n.\r\n");
    // The second connection logs in again and goes on with message 3. Messages 1 and 2 are not in
    // this script, so asking for either again would not match it.
    const Events rest = Login("+OK 3 1201000\r\n") + Step("TOP 3 0", hailHead) + Quit;
    const struct {
        const char* name;
        // One script per connection, used in this order. The second one starts when the client
        // connects again after the oversized reply.
        std::vector<MailScript> scripts;
        Calls after;  // behind "Checking for mail"
    } cases[] = {
        {"headers over 1 MiB",
         {Loopback(first + Step("TOP 2 0", huge)), Loopback(rest)},
         {"hail tune", "status CL : 3 message(s) @0", "notify CL : 3 message(s)"}},
        {"a TOP status line without end",
         {Loopback(first + Step("TOP 2 0", std::string(MaxReplyLine + 2, 'x'))), Loopback(rest)},
         {"hail tune", "status CL : 3 message(s) @0", "notify CL : 3 message(s)"}},
        {"the new connection refused",
         {Loopback(first + Step("TOP 2 0", huge)), Loopback(Greeting + Capa + Step("USER ann", "+OK\r\n") +
                                                            Step("PASS pw-9", "-ERR locked\r\n") + Quit)},
         {"status -ERR The login was refused. @" + std::to_string(FailurePauseMs)}},
    };
    for (const auto& c : cases) {
        for (const WorkerFamily family : {WorkerFamily::CheckOnce, WorkerFamily::Autocheck}) {
            SetUp();
            FakeClock clock;
            ScriptedMailLink link(clock, c.scripts);
            mail::Pop3Session pop(link, CheckerPop3Options());
            Recorder rec{.clock = &clock};
            rec.settings.HailDetection = 1;
            rec.settings.NotifyWhen = OnlyWhenMail;
            EXPECT_EQ(RunOneCheck(pop, family, {}, rec.Effects()), CheckEnd::Done) << c.name;
            // The title and "Checking for mail" appear once although there are two connections:
            // the new login is not announced to the user.
            Calls expected = {"title mail.example.org", "status Checking for mail @0"};
            expected.insert(expected.end(), c.after.begin(), c.after.end());
            EXPECT_EQ(rec.calls, expected) << c.name;
            // Both scripts must be used up, so the client really did connect a second time and
            // ended with QUIT there, also after the refused login.
            EXPECT_TRUE(link.Done()) << c.name << ": " << link.Left() << link.Mismatch();
            EXPECT_FALSE(link.IsOpen()) << c.name;
        }
    }
}

TEST_F(CheckRun, WhoIsNotifiedAndWhatStarts) {
    const struct {
        const char* name;
        std::string stat;
        NotifyWhen when;
        bool startProgram;
        bool startPreview;
        Calls after;  // behind the status text
    } cases[] = {
        {"mail, only when mail: program, notification, preview",
         "+OK 2 10\r\n",
         OnlyWhenMail,
         true,
         true,
         {"mail program", "notify CL : 2 message(s)", "preview"}},
        {"no mail, only when mail: nothing", "+OK 0 0\r\n", OnlyWhenMail, true, true, {}},
        {"no mail, every check: the notification only",
         "+OK 0 0\r\n",
         EveryCheck,
         true,
         true,
         {"notify CL : NO messages"}},
        {"mail, every check: never the program or the preview",
         "+OK 2 10\r\n",
         EveryCheck,
         true,
         true,
         {"notify CL : 2 message(s)"}},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        // The script goes from STAT straight to QUIT, so a TOP for any message would not match it.
        ScriptedMailLink link(clock, Loopback(Login(c.stat) + Quit));
        mail::Pop3Session pop(link, CheckerPop3Options());
        Recorder rec{.clock = &clock};
        rec.settings.NotifyWhen = c.when;
        rec.settings.StartProgramOnNotify = c.startProgram;
        rec.settings.StartPreviewOnNotify = c.startPreview;
        EXPECT_EQ(RunOneCheck(pop, WorkerFamily::Autocheck, {}, rec.Effects()), CheckEnd::Done) << c.name;
        // The first three calls are the same kind in each case: the title, "Checking for mail" and
        // the count. What is left is what the notification settings caused, in order.
        Calls after(rec.calls.begin() + 3, rec.calls.end());
        EXPECT_EQ(after, c.after) << c.name;
        EXPECT_TRUE(link.Done()) << c.name << link.Left();
    }
}

// The loop goes on after a failure: a server that sends endless data fails
// each cycle, and the next cycle comes after the autocheck pause.
TEST_F(CheckRun, TheAutocheckLoopGoesOnAfterAFailureUntilStopped) {
    // The data passes the limit for a reply line and never ends it, so the check fails at once,
    // without waiting for a time-out.
    const MailScript endless = Loopback({Server(std::string(MaxReplyLine + 10, 'x'))});
    FakeClock clock;
    ScriptedMailLink link(clock, std::vector<MailScript>{endless, endless});
    mail::Pop3Session pop(link, CheckerPop3Options());
    std::stop_source stop;
    // The stop comes in the fourth pause, the one after the second failure. Two full cycles are
    // thus seen, and no third connection is tried, for which there is no script.
    clock.onPause = [&](Clock::Duration d) {
        if (d == std::chrono::seconds(15) && clock.Pauses().size() == 4) stop.request_stop();
    };
    Recorder rec{.clock = &clock};
    rec.settings.AutocheckSeconds = 5;  // kept at 15
    RunAutocheck(pop, stop.get_token(), rec.Effects());
    // The times add up from the pauses: the first failure shows at 2000, the next cycle starts
    // 15000 later at 17000, and its failure shows at 19000. The settings are loaded and the title
    // set again for each cycle.
    EXPECT_EQ(rec.calls, (Calls{"title mail.example.org", "status Checking for mail @0",
                                "status Server reply too long! @2000", "title mail.example.org",
                                "status Checking for mail @17000", "status Server reply too long! @19000"}));
    EXPECT_EQ(clock.Pauses(),
              (std::vector<Clock::Duration>{std::chrono::seconds(2), std::chrono::seconds(15),
                                            std::chrono::seconds(2), std::chrono::seconds(15)}));
    EXPECT_TRUE(link.Done());
}

// A stop during the pause before a failure text: nothing more is shown.
TEST_F(CheckRun, AStopShowsNothingMore) {
    FakeClock clock;
    ScriptedMailLink link(clock, Loopback({Silence()}));
    mail::Pop3Session pop(link, CheckerPop3Options());
    std::stop_source stop;
    // The silent server first costs the wait for a reply, which is not a pause. The stop therefore
    // arrives in the pause that comes before "Connect error 1!" would be shown.
    clock.onPause = [&](Clock::Duration) { stop.request_stop(); };
    Recorder rec{.clock = &clock};
    // A stopped check reports Stopped rather than Done, so the caller can tell it from a failure
    // that was shown.
    EXPECT_EQ(RunOneCheck(pop, WorkerFamily::Autocheck, stop.get_token(), rec.Effects()), CheckEnd::Stopped);
    EXPECT_EQ(rec.calls, (Calls{"title mail.example.org", "status Checking for mail @0"}));
}

TEST_F(CheckRun, ChecksWaitWhileThePopupOrThePreviewIsOpen) {
    FakeClock clock;
    ScriptedMailLink link(clock, Loopback(Login("+OK 0 0\r\n") + Quit));
    mail::Pop3Session pop(link, CheckerPop3Options());
    ChecksPaused = 1;
    PreviewRequested = 1;
    // The flags are cleared one after the other to show that either one alone holds the check
    // back: the first falls in pause 3, the second in pause 5. A check that looked only at
    // ChecksPaused would start two pauses too early.
    clock.onPause = [&](Clock::Duration) {
        if (clock.Pauses().size() == 3) ChecksPaused = 0;
        if (clock.Pauses().size() == 5) PreviewRequested = 0;
    };
    Recorder rec{.clock = &clock};
    EXPECT_EQ(RunOneCheck(pop, WorkerFamily::Autocheck, {}, rec.Effects()), CheckEnd::Done);
    EXPECT_EQ(clock.Pauses().size(), 5u);
    // Each poll pauses for PausePollMs, and the check that follows adds no time, as the server
    // answers at once.
    EXPECT_EQ(clock.Now().count(), 5 * PausePollMs);
}

TEST_F(CheckRun, CheckOnceKeepsTheColourAndWaitsBeforeRedComesBack) {
    FakeClock clock;
    ScriptedMailLink link(clock, Loopback(Login("+OK 0 0\r\n") + Quit));
    mail::Pop3Session pop(link, CheckerPop3Options());
    Recorder rec{.clock = &clock};
    RunCheckOnce(pop, {}, rec.Effects());
    // The colour changes frame the run: one comes before the title is set, the other after the
    // last text.
    EXPECT_EQ(rec.calls.front(), "color 5");
    EXPECT_EQ(rec.calls.back(), "color 2");
    // A check without a failure pauses nowhere else, so the single pause is the delay before the
    // colour is put back.
    EXPECT_EQ(clock.Pauses(), (std::vector<Clock::Duration>{Clock::Duration(RedRestoreDelayMs)}));
}

TEST_F(CheckRun, IncompleteSettingsEndTheLoop) {
    FakeClock clock;
    // With no script there is no connection to be had, as the settings must be turned down before
    // the client tries to connect.
    ScriptedMailLink link(clock, std::vector<MailScript>{});
    mail::Pop3Session pop(link, CheckerPop3Options());
    Recorder rec{.clock = &clock};
    rec.settings.Password.clear();
    // The empty stop token can never ask for a stop, so the loop has to end by itself for this
    // call to return.
    RunAutocheck(pop, {}, rec.Effects());
    // The text shows at 0, without the two-second pause that comes before a failed step's text,
    // and no title is set.
    EXPECT_EQ(rec.calls, (Calls{"status Incorrect settings! @0"}));
    // The loop raises this flag itself when it gives up, which leaves a trace of the stop outside
    // the worker.
    EXPECT_EQ(StopAutocheck.load(), 1);
}

}  // namespace
}  // namespace mailcheck
