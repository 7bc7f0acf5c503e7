// SPDX-License-Identifier: MIT
#include "mailcheck/preview/preview_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "mailcheck/check/mailbox.h"
#include "tests/mailcheck/mailcheck_printers.h"
#include "tests/support/scripted_mail_link.h"

namespace mailcheck {
namespace {

using PeerStep = testsupport::Exchange;

// A POP3 server on this machine, played from steps in memory, and the
// session of a preview worker over it.
struct Peer {
    testsupport::FakeClock clock;
    testsupport::ScriptedMailLink link;
    mail::Pop3Session pop;
    explicit Peer(const std::vector<PeerStep>& steps)
        : link(clock, testsupport::MailScript{.events = testsupport::Exchanges(steps), .loopback = true}),
          pop(link, CheckerPop3Options()) {}
    std::string Server() const { return "127.0.0.1"; }
    std::string Mismatch() const { return link.Mismatch(); }
    std::string Received() const { return link.Sent(); }
};

std::vector<PeerStep> Login(const std::string& stat) {
    return {{"", "+OK ready\r\n"},
            {"CAPA\r\n", "+OK\r\nTOP\r\nUSER\r\nUIDL\r\n.\r\n"},
            {"USER ann\r\n", "+OK\r\n"},
            {"PASS secret\r\n", "+OK\r\n"},
            {"STAT\r\n", stat}};
}

CheckerSettings SettingsFor(const Peer& peer) {
    CheckerSettings s;
    s.MailServer = peer.Server();
    s.UserName = "ann";
    s.Password = "secret";
    s.MaxLinesToDownload = 2;
    return s;
}

struct Recorder {
    testsupport::FakeClock* clock = nullptr;
    std::vector<std::string> totals{};
    std::vector<MessageEntry> listed{};
    std::vector<std::string> views{};
    std::vector<std::string> titles{};
    int beeps = 0;
    PreviewEffects Effects() {
        return {.clock = clock,
                .showTotals =
                    [this](const std::string& c, const std::string& b) {
                        totals = {c, b};
                    },
                .listed = [this](int, const MessageEntry& e) { listed.push_back(e); },
                .setTitle = [this](const std::string& t) { titles.push_back(t); },
                .openView = [this](const std::string& t) { views.push_back(t); },
                .beep = [this] { ++beeps; }};
    }
};

TEST(RunQuery, ListsEveryMessageWithItsUid) {
    auto steps = Login("+OK 2 3000\r\n");
    steps.insert(steps.end(),
                 {{"UIDL\r\n", "+OK\r\n1 uid-a\r\n2 uid-b\r\n.\r\n"},
                  {"LIST 1\r\n", "+OK 1 1200\r\n"},
                  {"TOP 1 0\r\n", "+OK\r\nFrom: Ann <a@x>\r\nSubject: =?UTF-8?B?w4Q=?=\r\n\r\n.\r\n"},
                  {"LIST 2\r\n", "+OK 2 1800\r\n"},
                  {"TOP 2 0\r\n", "+OK\r\nDate: today\r\nFrom: Bob\r\n..dotted: x\r\n\r\n.\r\n"},
                  {"QUIT\r\n", "+OK bye\r\n"}});
    Peer peer(steps);
    mail::Pop3Session& pop = peer.pop;
    Recorder r{.clock = &peer.clock};
    RunQuery(pop, {}, SettingsFor(peer), r.Effects());
    EXPECT_EQ(peer.Mismatch(), "");
    EXPECT_EQ(r.totals, (std::vector<std::string>{"2", "3000"}));
    ASSERT_EQ(r.listed.size(), 2u);
    EXPECT_EQ(r.listed[0].from, "Ann <a@x>");
    EXPECT_EQ(r.listed[0].subject, "=?UTF-8?B?w4Q=?=");  // the table keeps the raw value
    EXPECT_EQ(r.listed[0].date, "Unknown");
    EXPECT_EQ(r.listed[0].size, "1200");
    EXPECT_EQ(r.listed[0].uid, "uid-a");
    EXPECT_EQ(r.listed[1].date, "today");
    EXPECT_EQ(r.listed[1].uid, "uid-b");
    EXPECT_EQ(r.beeps, 1);
}

TEST(RunQuery, APipeliningServerGetsTheCommandsTogether) {
    std::vector<PeerStep> steps = {{"", "+OK ready\r\n"},
                                   {"CAPA\r\n", "+OK\r\nTOP\r\nUSER\r\nPIPELINING\r\n.\r\n"},
                                   {"USER ann\r\n", "+OK\r\n"},
                                   {"PASS secret\r\n", "+OK\r\n"},
                                   {"STAT\r\n", "+OK 2 30\r\n"},
                                   {"UIDL\r\n", "-ERR not here\r\n"},
                                   // Both messages' commands before any answer: a client that
                                   // waited for each answer would never get this far.
                                   {"LIST 1\r\nTOP 1 0\r\nLIST 2\r\nTOP 2 0\r\n",
                                    "-ERR no size\r\n+OK\r\nFrom: one\r\n.\r\n+OK 2 20\r\n-ERR gone\r\n"},
                                   {"QUIT\r\n", "+OK\r\n"}};
    Peer peer(steps);
    mail::Pop3Session& pop = peer.pop;
    Recorder r{.clock = &peer.clock};
    RunQuery(pop, {}, SettingsFor(peer), r.Effects());
    EXPECT_EQ(peer.Mismatch(), "");
    ASSERT_EQ(r.listed.size(), 2u);
    EXPECT_EQ(r.listed[0].size, "");
    EXPECT_EQ(r.listed[0].from, "one");
    EXPECT_EQ(r.listed[0].uid, "");
    EXPECT_EQ(r.listed[1].size, "20");
    EXPECT_EQ(r.listed[1].from, "Unknown");
}

TEST(RunQuery, ANegativeStatListsNothingAndStillBeeps) {
    Peer peer(Login("-ERR locked\r\n"));
    mail::Pop3Session& pop = peer.pop;
    Recorder r{.clock = &peer.clock};
    RunQuery(pop, {}, SettingsFor(peer), r.Effects());
    EXPECT_TRUE(r.totals.empty());
    EXPECT_TRUE(r.listed.empty());
    EXPECT_EQ(r.beeps, 1);
}

TEST(RunDelete, SkipsAMessageWhoseNumberNoLongerNamesTheListedOne) {
    auto steps = Login("+OK 2 3000\r\n");
    steps.insert(steps.end(), {{"UIDL 1\r\n", "+OK 1 uid-b\r\n"},  // uid-a was removed meanwhile
                               {"UIDL 2\r\n", "-ERR no such message\r\n"},
                               {"QUIT\r\n", "+OK bye\r\n"}});
    Peer peer(steps);
    mail::Pop3Session& pop = peer.pop;
    const DeleteOutcome out = RunDelete(pop, {}, SettingsFor(peer), {{1, "uid-a"}, {2, "uid-b"}}, peer.clock);
    EXPECT_EQ(peer.Mismatch(), "");
    EXPECT_EQ(out.deleted, 0);
    EXPECT_EQ(out.skipped, 2);
    EXPECT_EQ(peer.Received().find("DELE"), std::string::npos);
}

TEST(RunDelete, DeletesMatchingMessagesAndRetriesARefusalOnce) {
    auto steps = Login("+OK 3 3000\r\n");
    steps.insert(steps.end(), {{"UIDL 1\r\n", "+OK 1 uid-a\r\n"},
                               {"DELE 1\r\n", "-ERR busy\r\n"},
                               {"DELE 1\r\n", "+OK marked\r\n"},
                               {"DELE 3\r\n", "+OK marked\r\n"},  // listed without a uid: as listed
                               {"QUIT\r\n", "+OK bye\r\n"}});
    Peer peer(steps);
    mail::Pop3Session& pop = peer.pop;
    const DeleteOutcome out = RunDelete(pop, {}, SettingsFor(peer), {{1, "uid-a"}, {3, ""}}, peer.clock);
    EXPECT_EQ(peer.Mismatch(), "");
    EXPECT_EQ(out.deleted, 2);
    EXPECT_EQ(out.skipped, 0);
    EXPECT_EQ(peer.clock.Pauses(), (std::vector<Clock::Duration>{Clock::Duration(DeleteRetryPauseMs)}));
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RunDownload, WritesNumberedFilesWithTheFetchedText) {
    const std::string dir = std::filesystem::temp_directory_path() / ("dl-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto steps = Login("+OK 7 3000\r\n");
    steps.insert(steps.end(), {{"TOP 2 2\r\n", "+OK\r\nFrom: two\r\n\r\nl1\r\n..l2\r\n.\r\n"},
                               {"TOP 5 2\r\n", "-ERR gone\r\n"},
                               {"TOP 7 2\r\n", "+OK\r\nFrom: seven\r\n.\r\n"},
                               {"QUIT\r\n", "+OK\r\n"}});
    Peer peer(steps);
    mail::Pop3Session& pop = peer.pop;
    Recorder r{.clock = &peer.clock};
    RunDownload(pop, {}, SettingsFor(peer), dir + "/mymail", {2, 5, 7}, r.Effects());
    EXPECT_EQ(peer.Mismatch(), "");
    EXPECT_EQ(ReadAll(dir + "/mymail.clm"), "\nFrom: two\r\n\r\nl1\r\n.l2");
    EXPECT_EQ(ReadAll(dir + "/mymail1.clm"), "\n");
    EXPECT_EQ(ReadAll(dir + "/mymail2.clm"), "\nFrom: seven");
    EXPECT_EQ(r.titles.front(), "Courlet Preview   Downloading message 2");
    EXPECT_EQ(r.titles.back(), "Courlet Preview");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 3);  // no temporary file left
    std::filesystem::remove_all(dir);
}

TEST(RunView, OpensOneViewPerMessage) {
    auto steps = Login("+OK 2 3000\r\n");
    steps.insert(steps.end(), {{"TOP 1 2\r\n", "+OK\r\nFrom: one\r\n.\r\n"},
                               {"TOP 2 2\r\n", "+OK\r\nFrom: two\r\n.\r\n"},
                               {"QUIT\r\n", "+OK\r\n"}});
    Peer peer(steps);
    mail::Pop3Session& pop = peer.pop;
    Recorder r{.clock = &peer.clock};
    RunView(pop, {}, SettingsFor(peer), {1, 2}, r.Effects());
    EXPECT_EQ(r.views, (std::vector<std::string>{"\nFrom: one", "\nFrom: two"}));
    EXPECT_EQ(peer.clock.Pauses(), (std::vector<Clock::Duration>{Clock::Duration(ViewPaceMs)}));
}

// Part "POP3 session" for the preview's workers: a failed step reports
// nothing, ends the exchange and leaves the worker to its normal ending (the
// beep, except for the deletes); nothing is listed, opened, written or
// deleted, and no command follows the failure.
TEST(PreviewRuns, EveryFailedStepOfTheLoginEndsTheExchangeQuietly) {
    using testsupport::MailEvent;
    using testsupport::MailScript;
    using testsupport::Silence;
    const auto loopback = [](std::vector<MailEvent> events) {
        return MailScript{.events = std::move(events), .loopback = true};
    };
    const auto steps = [](const std::vector<PeerStep>& s) { return testsupport::Exchanges(s); };
    const std::vector<PeerStep> greeting = {{"", "+OK ready\r\n"}, {"CAPA\r\n", "+OK\r\nUSER\r\n.\r\n"}};
    const auto with = [](std::vector<PeerStep> a, const std::vector<PeerStep>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* name;
        MailScript script;
        long long waitedMs;
    } cases[] = {
        {"no connection", MailScript{.connectError = mail::MailError::ConnectFailed, .systemError = 111}, 0},
        {"no greeting", loopback({Silence()}), ReplyWaitMs},
        {"greeting refused", loopback(steps({{"", "-ERR busy\r\n"}})), 0},
        {"USER refused", loopback(steps(with(greeting, {{"USER ann\r\n", "-ERR who\r\n"}}))), 0},
        {"no reply to PASS",
         loopback(steps(with(greeting, {{"USER ann\r\n", "+OK\r\n"}, {"PASS secret\r\n", ""}}))),
         ReplyWaitMs},
        {"PASS refused",
         loopback(steps(with(greeting, {{"USER ann\r\n", "+OK\r\n"}, {"PASS secret\r\n", "-ERR no\r\n"}}))),
         0},
        {"STAT refused", loopback(steps(Login("-ERR locked\r\n"))), 0},
        {"no encryption on a server elsewhere", MailScript{.events = steps(greeting)}, 0},
    };
    const std::string dir = std::filesystem::temp_directory_path() / ("dl-fail-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& c : cases) {
        for (const std::string worker : {"query", "view", "download", "delete"}) {
            testsupport::FakeClock clock;
            testsupport::ScriptedMailLink link(clock, c.script);
            mail::Pop3Session pop(link, CheckerPop3Options());
            Recorder r{.clock = &clock};
            CheckerSettings settings;
            settings.MailServer = "mail.example.org";
            settings.UserName = "ann";
            settings.Password = "secret";
            DeleteOutcome deleted;
            if (worker == "query") RunQuery(pop, {}, settings, r.Effects());
            if (worker == "view") RunView(pop, {}, settings, {1, 2}, r.Effects());
            if (worker == "download") RunDownload(pop, {}, settings, dir + "/mymail", {1, 2}, r.Effects());
            if (worker == "delete") deleted = RunDelete(pop, {}, settings, {{1, ""}, {2, ""}}, clock);
            const std::string what = std::string(c.name) + ", " + worker;
            EXPECT_TRUE(r.totals.empty() && r.listed.empty() && r.views.empty()) << what;
            EXPECT_EQ(r.beeps, worker == "delete" ? 0 : 1) << what;
            EXPECT_EQ(deleted, (DeleteOutcome{})) << what;
            EXPECT_FALSE(link.IsOpen()) << what;
            EXPECT_EQ(clock.Now().count(), c.waitedMs + (worker == "download" ? ViewPaceMs : 0)) << what;
            for (const char* command : {"TOP", "LIST", "DELE", "UIDL"})
                EXPECT_EQ(link.Sent().find(command), std::string::npos) << what;
            EXPECT_TRUE(std::filesystem::is_empty(dir)) << what;
        }
    }
    std::filesystem::remove_all(dir);
}

// A query that loses the server in the middle keeps what it listed.
TEST(RunQuery, AServerThatFallsSilentKeepsTheListAsFarAsItGot) {
    auto steps = Login("+OK 3 3000\r\n");
    steps.insert(steps.end(), {{"UIDL\r\n", "-ERR no\r\n"},
                               {"LIST 1\r\n", "+OK 1 100\r\n"},
                               {"TOP 1 0\r\n", "+OK\r\nFrom: one\r\n.\r\n"},
                               {"LIST 2\r\n", ""}});
    Peer peer(steps);
    Recorder r{.clock = &peer.clock};
    RunQuery(peer.pop, {}, SettingsFor(peer), r.Effects());
    ASSERT_EQ(r.listed.size(), 1u);
    EXPECT_EQ(r.listed[0].from, "one");
    EXPECT_EQ(r.beeps, 1);
    EXPECT_EQ(peer.clock.Now().count(), ReplyWaitMs);
    EXPECT_FALSE(peer.link.IsOpen());
}

}  // namespace
}  // namespace mailcheck
