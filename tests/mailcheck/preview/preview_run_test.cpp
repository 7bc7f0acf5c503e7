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
    // The order of these members matters: link is built on clock and pop on link, and members are
    // initialised in the order they are declared. Moving clock or link below its user would hand
    // over a reference to an object not yet constructed.
    testsupport::FakeClock clock;
    testsupport::ScriptedMailLink link;
    mail::Pop3Session pop;
    // The loopback flag is what lets the scripted login go through without encryption. The case
    // "no encryption on a server elsewhere" further down leaves it out, and there the exchange
    // ends after CAPA, before USER.
    explicit Peer(const std::vector<PeerStep>& steps)
        : link(clock, testsupport::MailScript{.events = testsupport::Exchanges(steps), .loopback = true}),
          pop(link, CheckerPop3Options()) {}
    std::string Server() const { return "127.0.0.1"; }
    // Empty as long as the client kept to the script, which is why the tests compare it with ""
    // and get the difference printed when they fail.
    std::string Mismatch() const { return link.Mismatch(); }
    // The names face opposite ways: what the link sent is what this server received, so a test can
    // search it for a command that must not have gone out.
    std::string Received() const { return link.Sent(); }
};

// Each step pairs what the client must send with what the server answers. An empty first part lets
// the server speak first, as for the greeting. The caller passes the whole STAT reply, so the same
// login can also end in a refusal such as "-ERR locked". CAPA does not offer PIPELINING here.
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
    // This number ends up in the TOP commands of view and download: message 5 is asked for as "TOP
    // 5 2". The query asks for headers alone, so its scripts have "TOP 5 0" whatever stands here.
    s.MaxLinesToDownload = 2;
    return s;
}

// Stands in for the window: each effect a worker triggers is written down here. The callbacks from
// Effects hold this object's address, so a Recorder must stay in place and outlive the run that
// uses them.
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
                        // Replaces the earlier pair instead of adding to it, so totals shows the
                        // last call and not how many there were. The other callbacks append or
                        // count.
                        totals = {c, b};
                    },
                .listed = [this](int, const MessageEntry& e) { listed.push_back(e); },
                .setTitle = [this](const std::string& t) { titles.push_back(t); },
                .openView = [this](const std::string& t) { views.push_back(t); },
                .beep = [this] { ++beeps; }};
    }
};

// The four sources of a row are checked together: the totals come from STAT, the uid from the
// single UIDL listing, the size from LIST and the other columns from the TOP header. Message 2
// also carries a header line that starts with a doubled dot, which must not be taken for the end
// of the answer.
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
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping:
    // without them the comma between "2" and "3000" would split the macro's arguments.
    EXPECT_EQ(r.totals, (std::vector<std::string>{"2", "3000"}));
    ASSERT_EQ(r.listed.size(), 2u);
    EXPECT_EQ(r.listed[0].from, "Ann <a@x>");
    EXPECT_EQ(r.listed[0].subject, "=?UTF-8?B?w4Q=?=");  // the table keeps the raw value
    // Message 1 has no Date line, and a missing header is listed as "Unknown" instead of an empty
    // cell.
    EXPECT_EQ(r.listed[0].date, "Unknown");
    EXPECT_EQ(r.listed[0].size, "1200");
    EXPECT_EQ(r.listed[0].uid, "uid-a");
    EXPECT_EQ(r.listed[1].date, "today");
    EXPECT_EQ(r.listed[1].uid, "uid-b");
    EXPECT_EQ(r.beeps, 1);
}

// Four answers arrive in one block and must be dealt out in the order of the commands. A refusal
// costs just the field it belongs to: message 1 loses its size but keeps its sender, message 2
// keeps size 20 but has no header. The refused UIDL leaves the uids empty and does not stop the
// query.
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

// One message whose header answer breaks the limits (1.2 MB of headers, or a
// status line over 64 KiB) is listed as too large, and the messages after it
// are listed over a new connection, with their ids as that session gives them.
TEST(RunQuery, AMessageTooLargeToListIsSkippedAndTheRestAreListed) {
    // Each filler line is 10 + 1000 + 2 = 1012 bytes. Starting from 16 bytes, the loop adds 1186
    // of them and stops at 1200248, which is past 1 MiB (1048576), so the limit is hit well before
    // the closing dot.
    std::string huge = "+OK\r\nFrom: two\r\n";
    while (huge.size() < 1200 * 1000) huge += "X-Filler: " + std::string(1000, 'f') + "\r\n";
    huge += "\r\n.\r\n";
    // Here the status line itself is too long. The short header behind it is well formed on
    // purpose: if the client went on reading this connection, it could take those lines for a
    // later answer.
    const std::string longStatus = "+OK " + std::string(MaxReplyLine + 10, 's') + "\r\nFrom: two\r\n.\r\n";
    const std::string list1 = "+OK 1 100\r\n", head1 = "+OK\r\nFrom: one\r\n\r\n.\r\n";
    const std::string list2 = "+OK 2 1200500\r\n";
    const std::string list3 = "+OK 3 300\r\n", head3 = "+OK\r\nFrom: three\r\nSubject: hi\r\n\r\n.\r\n";
    // Used for both connections. The second login answers UIDL again because uids are asked for in
    // each session, and the test expects message 3 to carry the one given there.
    const auto login = [](bool pipelining) {
        return std::vector<PeerStep>{{"", "+OK ready\r\n"},
                                     {"CAPA\r\n", std::string("+OK\r\nTOP\r\nUSER\r\nUIDL\r\n") +
                                                      (pipelining ? "PIPELINING\r\n" : "") + ".\r\n"},
                                     {"USER ann\r\n", "+OK\r\n"},
                                     {"PASS secret\r\n", "+OK\r\n"},
                                     {"STAT\r\n", "+OK 3 1200900\r\n"},
                                     {"UIDL\r\n", "+OK\r\n1 uid-a\r\n2 uid-b\r\n3 uid-c\r\n.\r\n"}};
    };
    // Takes the first list by value, so the steps can be extended while the caller's own list
    // stays as it was.
    const auto with = [](std::vector<PeerStep> a, const std::vector<PeerStep>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto script = [](const std::vector<PeerStep>& steps) {
        return testsupport::MailScript{.events = testsupport::Exchanges(steps), .loopback = true};
    };
    for (const std::string& top2 : {huge, longStatus}) {
        for (const bool pipelining : {false, true}) {
            const std::string what = std::string(top2 == huge ? "headers over 1 MiB" : "a long status line") +
                                     (pipelining ? ", pipelined" : "");
            // With pipelining the commands for message 3 have already gone out when answer 2
            // breaks the limit, and their answers are lost with the connection. Without it the
            // script answers after each message's LIST and TOP pair, so message 3 has not been
            // asked for yet. Both variants must end in the same list.
            const std::vector<PeerStep> first =
                pipelining
                    ? with(login(true), {{"LIST 1\r\nTOP 1 0\r\nLIST 2\r\nTOP 2 0\r\nLIST 3\r\nTOP 3 0\r\n",
                                          list1 + head1 + list2 + top2}})
                    : with(login(false), {{"LIST 1\r\nTOP 1 0\r\n", list1 + head1},
                                          {"LIST 2\r\nTOP 2 0\r\n", list2 + top2}});
            // The new connection is asked for message 3 alone. Asking again for message 1 would
            // list it twice, and asking again for message 2 would run into the same limit.
            const std::vector<PeerStep> second =
                with(login(pipelining), {{"LIST 3\r\nTOP 3 0\r\n", list3 + head3}, {"QUIT\r\n", ""}});
            testsupport::FakeClock clock;
            // One script for each connection, in the order they are opened.
            testsupport::ScriptedMailLink link(clock, std::vector{script(first), script(second)});
            mail::Pop3Session pop(link, CheckerPop3Options());
            Recorder r{.clock = &clock};
            CheckerSettings settings;
            settings.MailServer = "127.0.0.1";
            settings.UserName = "ann";
            settings.Password = "secret";
            RunQuery(pop, {}, settings, r.Effects());
            EXPECT_TRUE(link.Done()) << what << ": " << link.Left() << link.Mismatch();
            ASSERT_EQ(r.listed.size(), 3u) << what;
            EXPECT_EQ(r.listed[0].from, "one") << what;
            EXPECT_FALSE(r.listed[0].tooLarge) << what;
            EXPECT_TRUE(r.listed[1].tooLarge) << what;
            EXPECT_EQ(r.listed[1].from, TooLargeFrom) << what;
            // The size is still known because LIST 2 was answered in full before the TOP answer
            // broke the limit.
            EXPECT_EQ(r.listed[1].size, "1200500") << what;
            // A header that was not read whole gives no print. Without a uid such a message could
            // not be recognised before a delete, and would be spared.
            EXPECT_FALSE(r.listed[1].print.known) << what;
            EXPECT_EQ(r.listed[1].uid, "uid-b") << what;
            EXPECT_EQ(r.listed[2].from, "three") << what;
            EXPECT_EQ(r.listed[2].subject, "hi") << what;
            EXPECT_EQ(r.listed[2].uid, "uid-c") << what;
            EXPECT_EQ(r.totals, (std::vector<std::string>{"3", "1200900"})) << what;
            // One beep for the whole query, although it took two connections.
            EXPECT_EQ(r.beeps, 1) << what;
        }
    }
}

// Without a STAT answer there is no message count to work through, so neither the totals nor any
// row reach the window. The beep still comes, as it marks the end of the run and not its success.
TEST(RunQuery, ANegativeStatListsNothingAndStillBeeps) {
    Peer peer(Login("-ERR locked\r\n"));
    mail::Pop3Session& pop = peer.pop;
    Recorder r{.clock = &peer.clock};
    RunQuery(pop, {}, SettingsFor(peer), r.Effects());
    EXPECT_TRUE(r.totals.empty());
    EXPECT_TRUE(r.listed.empty());
    EXPECT_EQ(r.beeps, 1);
}

// The uid is asked for again just before a delete. Number 1 now answers uid-b where the list had
// uid-a, and number 2 is refused, so both are spared. That uid-b still exists under number 1 does
// not help: the worker checks the listed number and does not search for the message elsewhere.
TEST(RunDelete, SkipsAMessageWhoseNumberNoLongerNamesTheListedOne) {
    auto steps = Login("+OK 2 3000\r\n");
    steps.insert(steps.end(), {{"UIDL 1\r\n", "+OK 1 uid-b\r\n"},  // uid-a was removed meanwhile
                               {"UIDL 2\r\n", "-ERR no such message\r\n"},
                               {"QUIT\r\n", "+OK bye\r\n"}});
    Peer peer(steps);
    mail::Pop3Session& pop = peer.pop;
    const DeleteOutcome out =
        RunDelete(pop, {}, SettingsFor(peer), {{1, "uid-a", {}}, {2, "uid-b", {}}}, peer.clock);
    EXPECT_EQ(peer.Mismatch(), "");
    EXPECT_EQ(out.deleted, 0);
    EXPECT_EQ(out.spared, (std::vector<long long>{1, 2}));
    EXPECT_EQ(peer.Received().find("DELE"), std::string::npos);
}

// The print the query records of a message from its LIST and TOP answers.
MessagePrint ListedPrint(const std::string& listReply, const std::string& topReply) {
    testsupport::FakeClock clock;
    // The script holds only the server's side. ReadListedMessage reads the two answers and leaves
    // sending the commands to its caller, so they can lie ready from the start and no login is
    // needed.
    testsupport::ScriptedMailLink link(
        clock,
        testsupport::MailScript{.events = {testsupport::Server(listReply + topReply)}, .loopback = true});
    mail::Pop3Session pop(link, CheckerPop3Options());
    link.Connect({"127.0.0.1", 110});
    MessageEntry entry;
    // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_EQ(ReadListedMessage(pop, entry), HeaderFetch::Ok);
    return entry.print;
}

// Covers both ways of recognising a message: number 1 by its uid, number 3 by a print made from
// the same LIST and TOP answers the server gives now. Number 2 was not selected, so the script has
// no command for it.
TEST(RunDelete, DeletesMatchingMessagesAndRetriesARefusalOnce) {
    const std::string head3 = "+OK\r\nFrom: c\r\nSubject: three\r\n\r\n.\r\n";
    auto steps = Login("+OK 3 3000\r\n");
    steps.insert(steps.end(), {{"UIDL 1\r\n", "+OK 1 uid-a\r\n"},
                               {"DELE 1\r\n", "-ERR busy\r\n"},
                               {"DELE 1\r\n", "+OK marked\r\n"},
                               // listed without a uid: known again by its size and header
                               {"LIST 3\r\nTOP 3 0\r\n", "+OK 3 700\r\n" + head3},
                               {"DELE 3\r\n", "+OK marked\r\n"},
                               {"QUIT\r\n", "+OK bye\r\n"}});
    Peer peer(steps);
    mail::Pop3Session& pop = peer.pop;
    const DeleteOutcome out =
        RunDelete(pop, {}, SettingsFor(peer),
                  {{1, "uid-a", {}}, {3, "", ListedPrint("+OK 3 700\r\n", head3)}}, peer.clock);
    EXPECT_EQ(peer.Mismatch(), "");
    EXPECT_EQ(out.deleted, 2);
    EXPECT_EQ(out.spared, std::vector<long long>{});
    // Exactly one pause: between the refused DELE 1 and its repeat. Going on from message 1 to
    // message 3 adds none.
    EXPECT_EQ(peer.clock.Pauses(), (std::vector<Clock::Duration>{Clock::Duration(DeleteRetryPauseMs)}));
}

// A mailbox on a server without UIDL, as numbers name its messages.
struct Stored {
    // Kept as text because it is copied straight into the LIST reply.
    std::string size;
    std::string subject;
};
// n counts from 1 as POP3 numbers do, so message n is box[n - 1] and n must not be 0. A number
// past the end is refused like a message that is gone.
std::string ListAnswer(std::size_t n, const std::vector<Stored>& box) {
    if (n > box.size()) return "-ERR no such message\r\n";
    return "+OK " + std::to_string(n) + " " + box[n - 1].size + "\r\n";
}
// From and Date are the same for every message, so two messages of equal size differ in their
// Subject alone.
std::string TopAnswer(std::size_t n, const std::vector<Stored>& box) {
    if (n > box.size()) return "-ERR no such message\r\n";
    return "+OK\r\nFrom: tester@example.org\r\nSubject: " + box[n - 1].subject +
           "\r\nDate: today\r\n\r\n.\r\n";
}
// Differs from Login in that CAPA does not offer UIDL and the message count follows the box. The
// 9000 is a fixed total and does not add up the sizes.
std::vector<PeerStep> WithoutUidl(const std::vector<Stored>& box) {
    return {{"", "+OK ready\r\n"},
            {"CAPA\r\n", "+OK\r\nTOP\r\nUSER\r\n.\r\n"},
            {"USER ann\r\n", "+OK\r\n"},
            {"PASS secret\r\n", "+OK\r\n"},
            {"STAT\r\n", "+OK " + std::to_string(box.size()) + " 9000\r\n"}};
}

// The list as a query over that server makes it.
std::vector<MessageEntry> QueryWithoutUidl(const std::vector<Stored>& box) {
    auto steps = WithoutUidl(box);
    // The query asks for UIDL although CAPA did not offer it, so the script needs this refusal.
    // After it the rows are made with empty uids.
    steps.push_back({"UIDL\r\n", "-ERR unknown command\r\n"});
    for (std::size_t n = 1; n <= box.size(); ++n)
        steps.push_back({"LIST " + std::to_string(n) + "\r\nTOP " + std::to_string(n) + " 0\r\n",
                         ListAnswer(n, box) + TopAnswer(n, box)});
    steps.push_back({"QUIT\r\n", ""});  // the query does not wait for its answer
    Peer peer(steps);
    Recorder r{.clock = &peer.clock};
    RunQuery(peer.pop, {}, SettingsFor(peer), r.Effects());
    EXPECT_TRUE(peer.link.Done()) << peer.link.Left() << peer.Mismatch();
    return r.listed;
}

// Without UIDL a number is checked before DELE by what the list saw of the
// message (its size and header): message 1 vanished after the list was made
// (another client took it), so number 3 now names "Test message 4". Deleting
// the listed "Test message 3" deletes nothing and says so; in a mailbox that
// did not change, the same check lets the deletes through.
TEST(RunDelete, WithoutUidlANumberThatNamesAnotherMessageNowIsSpared) {
    // Messages 3 and 4 have the same size on purpose: once the numbers shift, size alone would
    // take one for the other and only the header tells them apart.
    const std::vector<Stored> listedBox = {{"1100", "Test message 1"},
                                           {"1200", "Test message 2"},
                                           {"1300", "Test message 3"},
                                           {"1300", "Test message 4"}};
    const std::vector<MessageEntry> listed = QueryWithoutUidl(listedBox);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[2].subject, "Test message 3");
    EXPECT_EQ(listed[2].uid, "");
    ASSERT_TRUE(listed[2].print.known);
    // Builds the selection as the list would hand it over: the number as listed, with the uid and
    // print of that row. Row n is listed[n - 1], so the numbers must lie between 1 and 4.
    const auto selected = [&](std::vector<long long> numbers) {
        std::vector<ListedMessage> messages;
        for (long long n : numbers) messages.push_back({n, listed[n - 1].uid, listed[n - 1].print});
        return messages;
    };
    const auto ask = [](long long n, const std::vector<Stored>& box) {
        const std::string s = std::to_string(n);
        return PeerStep{
            "LIST " + s + "\r\nTOP " + s + " 0\r\n",
            ListAnswer(static_cast<std::size_t>(n), box) + TopAnswer(static_cast<std::size_t>(n), box)};
    };
    {
        // Dropping the first message moves the rest down by one. Number 3 now answers with size
        // 1300 and "Test message 4", which fails on the header, and number 4 is past the end of
        // the three messages left, so LIST and TOP are refused.
        const std::vector<Stored> changed(listedBox.begin() + 1, listedBox.end());
        auto steps = WithoutUidl(changed);
        steps.insert(steps.end(), {ask(3, changed), ask(4, changed), {"QUIT\r\n", "+OK\r\n"}});
        Peer peer(steps);
        const DeleteOutcome out = RunDelete(peer.pop, {}, SettingsFor(peer), selected({3, 4}), peer.clock);
        EXPECT_TRUE(peer.link.Done()) << peer.link.Left() << peer.Mismatch();
        EXPECT_EQ(peer.Received().find("DELE"), std::string::npos);
        // The spared numbers are those of the list the user saw, not the places the messages have
        // now.
        EXPECT_EQ(out, (DeleteOutcome{0, {3, 4}}));
    }
    {
        // Number 3 is still asked for as 3 after DELE 1, because POP3 only marks a message as
        // deleted and keeps the numbers unchanged until the session ends.
        auto steps = WithoutUidl(listedBox);
        steps.insert(steps.end(), {ask(1, listedBox),
                                   {"DELE 1\r\n", "+OK\r\n"},
                                   ask(3, listedBox),
                                   {"DELE 3\r\n", "+OK\r\n"},
                                   {"QUIT\r\n", "+OK\r\n"}});
        Peer peer(steps);
        const DeleteOutcome out = RunDelete(peer.pop, {}, SettingsFor(peer), selected({1, 3}), peer.clock);
        EXPECT_TRUE(peer.link.Done()) << peer.link.Left() << peer.Mismatch();
        EXPECT_EQ(out, (DeleteOutcome{2, {}}));
    }
}

// Any difference from what the list saw spares the message.
TEST(RunDelete, WithoutUidlAnyDifferenceFromTheListSparesTheMessage) {
    const std::string list = "+OK 1 700\r\n";
    const std::string head = "+OK\r\nFrom: a\r\nSubject: one\r\nMessage-ID: <1@x>\r\n\r\n.\r\n";
    // A header longer than what is kept of it: the same kept lines, one more line after them.
    std::string longHead = "+OK\r\nFrom: a\r\n";
    while (longHead.size() < MaxHeaderText + 100) longHead += "Received: " + std::string(60, 'r') + "\r\n";
    // Grows until it is just past the limit for a TOP answer. The closing dot is added in the
    // table, so the answer is complete and fails for its size alone.
    std::string hugeHead = "+OK\r\n";
    while (hugeHead.size() <= MaxTopReply) hugeHead += "X-Filler: " + std::string(1000, 'f') + "\r\n";
    // Each row changes one thing against the listed message, down to a single digit in the
    // Message-ID or one byte of size (700 to 701). In the row with the longer header the kept text
    // is equal on both sides, so a comparison of that text alone would wrongly let the delete
    // through.
    const struct {
        const char* name;
        MessagePrint listed;
        std::string answers;  // to "LIST 1" and "TOP 1 0"; empty: not asked
        bool deleted;
    } cases[] = {
        {"the same message", ListedPrint(list, head), list + head, true},
        {"another header", ListedPrint(list, head),
         list + "+OK\r\nFrom: a\r\nSubject: one\r\nMessage-ID: <2@x>\r\n\r\n.\r\n", false},
        {"the same header, another size", ListedPrint(list, head), "+OK 1 701\r\n" + head, false},
        {"the same kept lines, a longer header", ListedPrint(list, longHead + ".\r\n"),
         list + longHead + "X-Late: 1\r\n.\r\n", false},
        {"LIST refused", ListedPrint(list, head), "-ERR no such message\r\n" + head, false},
        {"TOP refused", ListedPrint(list, head), list + "-ERR no such message\r\n", false},
        {"a header over 1 MiB now", ListedPrint(list, head), list + hugeHead + ".\r\n", false},
        {"listed without a header: nothing to know it by", MessagePrint{}, "", false},
    };
    for (const auto& c : cases) {
        // This server does offer UIDL, but the message below is passed with an empty uid, so the
        // worker has to fall back on LIST and TOP.
        auto steps = Login("+OK 1 700\r\n");
        if (!c.answers.empty()) steps.push_back({"LIST 1\r\nTOP 1 0\r\n", c.answers});
        if (c.deleted) steps.push_back({"DELE 1\r\n", "+OK\r\n"});
        // An answer over the limit costs the connection, so no QUIT can follow it. There is also
        // no second script: the delete is expected to stop there and not to log in again.
        const bool connectionLost = c.answers.size() > MaxTopReply;
        if (!connectionLost) steps.push_back({"QUIT\r\n", "+OK\r\n"});
        Peer peer(steps);
        const DeleteOutcome out = RunDelete(peer.pop, {}, SettingsFor(peer), {{1, "", c.listed}}, peer.clock);
        EXPECT_TRUE(peer.link.Done()) << c.name << ": " << peer.link.Left() << peer.Mismatch();
        EXPECT_EQ(out, (c.deleted ? DeleteOutcome{1, {}} : DeleteOutcome{0, {1}})) << c.name;
    }
}

// Opened as binary so that line endings are compared exactly as written. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RunDownload, WritesNumberedFilesWithTheFetchedText) {
    // The process id keeps test processes that run at the same time out of each other's
    // directories, which matters because the files in it are counted.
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
    const FetchOutcome out = RunDownload(pop, {}, SettingsFor(peer), dir + "/mymail", {2, 5, 7}, r.Effects());
    EXPECT_EQ(peer.Mismatch(), "");
    // The expected text shows how an answer is stored: the status line is reduced to a leading
    // newline, the doubled dot of "..l2" becomes one, and the line ending before the closing dot
    // is dropped.
    EXPECT_EQ(ReadAll(dir + "/mymail.clm"), "\nFrom: two\r\n\r\nl1\r\n.l2");
    // Message 5 is gone: nothing is written for it, and the user is told.
    EXPECT_EQ(ReadAll(dir + "/mymail1.clm"), "\nFrom: seven");
    EXPECT_EQ(out, (FetchOutcome{2, {{5, FetchResult::Gone}}}));
    EXPECT_EQ(r.titles.front(), "Courlet Preview   Downloading message 2");
    // The title is put back at the end, so no download message stays behind in the window.
    EXPECT_EQ(r.titles.back(), "Courlet Preview");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);  // no temporary file left
    std::filesystem::remove_all(dir);
}

// A fetch whose answer breaks a limit, or does not come, writes nothing and
// opens nothing for that message; the message after it gets its own text,
// never the rest of the broken answer (over the same connection when the
// broken answer was read to its end, else over a new one). A server that
// stops answering misses the rest as well.
TEST(RunDownloadAndView, AnAnswerThatBreaksALimitWritesNothingAndTheNextMessageIsItsOwn) {
    using testsupport::Client;
    using testsupport::Closed;
    using testsupport::MailEvent;
    using testsupport::MailScript;
    using testsupport::Server;
    using testsupport::Silence;
    std::string overMiB = "+OK\r\nFrom: two\r\n";
    while (overMiB.size() <= MaxTopReply) overMiB += "X-Filler: " + std::string(1000, 'f') + "\r\n";
    // The lines after the blank one are bait: a client that stopped at the limit and stayed on
    // this connection would read "From: not three" as the answer for message 3.
    overMiB += "\r\nFrom: not three\r\n.\r\n";
    // The status line is fine and one header line is too long, while the answer as a whole stays
    // small. It can therefore be read to its closing dot, and the connection remains usable.
    const std::string longLine =
        "+OK\r\nFrom: two\r\nX-Long: " + std::string(MaxReplyLine + 10, 'l') + "\r\n\r\nbody\r\n.\r\n";
    const std::string longStatus = "+OK " + std::string(MaxReplyLine + 10, 's') + "\r\nFrom: two\r\n.\r\n";
    const std::string one = "+OK\r\nFrom: one\r\n\r\nfirst\r\n.\r\n";
    const std::string three = "+OK\r\nFrom: three\r\n\r\nthird\r\n.\r\n";
    const auto events = [](const std::vector<PeerStep>& steps) { return testsupport::Exchanges(steps); };
    const auto plus = [](std::vector<MailEvent> a, const std::vector<MailEvent>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<MailEvent> login = events(Login("+OK 3 3000\r\n"));
    const std::vector<MailEvent> first = plus(login, events({{"TOP 1 2\r\n", one}}));
    // Follows either directly on the first connection or after a new login, depending on how
    // message 2 failed.
    const std::vector<MailEvent> rest = events({{"TOP 3 2\r\n", three}, {"QUIT\r\n", ""}});
    const auto loopback = [](std::vector<MailEvent> e) {
        return MailScript{.events = std::move(e), .loopback = true};
    };
    // The number of scripts in a row is the number of connections the worker may open: two where
    // the rest of an answer was left unread, one where the answer was finished or the server no
    // longer responds.
    const struct {
        const char* name;
        std::vector<MailScript> scripts;
        FetchResult why;
        bool third;  // message 3 comes
    } cases[] = {
        {"an answer over 1 MiB: a new connection for the rest",
         {loopback(plus(first, {Client("TOP 2 2\r\n"), Server(overMiB)})), loopback(plus(login, rest))},
         FetchResult::TooLarge,
         true},
        {"a line over 64 KiB: the answer read to its end",
         {loopback(plus(plus(first, events({{"TOP 2 2\r\n", longLine}})), rest))},
         FetchResult::TooLarge,
         true},
        {"a status line over 64 KiB: a new connection for the rest",
         {loopback(plus(first, {Client("TOP 2 2\r\n"), Server(longStatus)})), loopback(plus(login, rest))},
         FetchResult::TooLarge,
         true},
        {"refused",
         {loopback(plus(plus(first, events({{"TOP 2 2\r\n", "-ERR gone\r\n"}})), rest))},
         FetchResult::Gone,
         true},
        {"no answer",
         {loopback(plus(first, {Client("TOP 2 2\r\n"), Silence()}))},
         FetchResult::NoAnswer,
         false},
        {"the connection closed in the middle of the answer",
         {loopback(plus(first, {Client("TOP 2 2\r\n"), Server("+OK\r\nFrom: two\r\n"), Closed()}))},
         FetchResult::NoAnswer,
         false},
    };
    const std::string dir =
        std::filesystem::temp_directory_path() / ("dl-limits-" + std::to_string(getpid()));
    for (const auto& c : cases) {
        for (const bool download : {true, false}) {
            const std::string what = std::string(c.name) + (download ? ", download" : ", view");
            // Every run starts with an empty directory, since files left by the run before would
            // upset the count below.
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            testsupport::FakeClock clock;
            testsupport::ScriptedMailLink link(clock, c.scripts);
            mail::Pop3Session pop(link, CheckerPop3Options());
            Recorder r{.clock = &clock};
            CheckerSettings settings;
            settings.MailServer = "127.0.0.1";
            settings.UserName = "ann";
            settings.Password = "secret";
            settings.MaxLinesToDownload = 2;
            const FetchOutcome out =
                download ? RunDownload(pop, {}, settings, dir + "/mymail", {1, 2, 3}, r.Effects())
                         : RunView(pop, {}, settings, {1, 2, 3}, r.Effects());
            EXPECT_TRUE(link.Done()) << what << ": " << link.Left() << link.Mismatch();
            // Message 2 is missed for the reason in the table. When the server is lost, message 3
            // counts as unanswered too, so "no answer" gives one fetched message and the missed
            // pairs 2 and 3.
            std::vector<MissedMessage> missed = {{2, c.why}};
            if (!c.third) missed.push_back({3, FetchResult::NoAnswer});
            EXPECT_EQ(out, (FetchOutcome{c.third ? 2 : 1, missed})) << what;
            std::vector<std::string> kept = {"\nFrom: one\r\n\r\nfirst"};
            if (c.third) kept.push_back("\nFrom: three\r\n\r\nthird");
            if (download) {
                std::vector<std::string> files;
                // Files are numbered by what was written, not by message: with message 2 missing,
                // message 3 takes the second name. Three names are tried so that an unwanted third
                // file would show up in the comparison.
                for (std::size_t k = 0; k < 3; ++k) {
                    const std::string name = DownloadFileName(dir + "/mymail", static_cast<int>(k));
                    if (std::filesystem::exists(name)) files.push_back(ReadAll(name));
                }
                EXPECT_EQ(files, kept) << what;
                // Also catches files under other names, such as a partly written one that was not
                // removed.
                EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}),
                          static_cast<long>(kept.size()))
                    << what;
            } else {
                EXPECT_EQ(r.views, kept) << what;
            }
            EXPECT_EQ(r.beeps, 1) << what;
            EXPECT_FALSE(link.IsOpen()) << what;
        }
    }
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
    EXPECT_EQ(RunView(pop, {}, SettingsFor(peer), {1, 2}, r.Effects()), (FetchOutcome{2, {}}));
    EXPECT_EQ(r.views, (std::vector<std::string>{"\nFrom: one", "\nFrom: two"}));
    // Two messages give one pause, so the pacing lies between views and the last one is not
    // followed by a wait.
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
    // The part shared by the cases that fail at USER or PASS, and all that the case without
    // encryption gets to see.
    const std::vector<PeerStep> greeting = {{"", "+OK ready\r\n"}, {"CAPA\r\n", "+OK\r\nUSER\r\n.\r\n"}};
    const auto with = [](std::vector<PeerStep> a, const std::vector<PeerStep>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* name;
        MailScript script;
        // Time that must pass on the fake clock. A refusal ends the run at once; only a server
        // that says nothing costs the full reply wait.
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
            // The same outside host name is used for every case. Whether the login may go on
            // without encryption is decided by the loopback flag of the script, not by this name.
            settings.MailServer = "mail.example.org";
            settings.UserName = "ann";
            settings.Password = "secret";
            // Only the delete worker assigns this; for the others it keeps its default and the
            // comparison below holds by itself.
            DeleteOutcome deleted;
            if (worker == "query") RunQuery(pop, {}, settings, r.Effects());
            if (worker == "view") RunView(pop, {}, settings, {1, 2}, r.Effects());
            if (worker == "download") RunDownload(pop, {}, settings, dir + "/mymail", {1, 2}, r.Effects());
            if (worker == "delete") deleted = RunDelete(pop, {}, settings, {{1, "", {}}, {2, "", {}}}, clock);
            const std::string what = std::string(c.name) + ", " + worker;
            EXPECT_TRUE(r.totals.empty() && r.listed.empty() && r.views.empty()) << what;
            EXPECT_EQ(r.beeps, worker == "delete" ? 0 : 1) << what;
            EXPECT_EQ(deleted, (DeleteOutcome{})) << what;
            EXPECT_FALSE(link.IsOpen()) << what;
            // The download adds one ViewPaceMs even when the login failed. With no reply to PASS
            // it therefore ends at ReplyWaitMs + ViewPaceMs, while the other three workers end at
            // ReplyWaitMs.
            EXPECT_EQ(clock.Now().count(), c.waitedMs + (worker == "download" ? ViewPaceMs : 0)) << what;
            // STAT is not among these commands because the case "STAT refused" does send it. The
            // ones listed here come only after a successful STAT.
            for (const char* command : {"TOP", "LIST", "DELE", "UIDL"})
                EXPECT_EQ(link.Sent().find(command), std::string::npos) << what;
            EXPECT_TRUE(std::filesystem::is_empty(dir)) << what;
        }
    }
    std::filesystem::remove_all(dir);
}

// A query that loses the server in the middle keeps what it listed.
TEST(RunQuery, AServerThatFallsSilentKeepsTheListAsFarAsItGot) {
    // LIST 2 gets no answer at all. Message 1 was handed to the window as soon as it was complete,
    // so it survives the loss; message 2 is not listed, not even as a partial row.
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
    // Exactly one reply wait: after the silence the query neither tries message 3 nor connects
    // again, unlike after an answer that was too large.
    EXPECT_EQ(peer.clock.Now().count(), ReplyWaitMs);
    EXPECT_FALSE(peer.link.IsOpen());
}

}  // namespace
}  // namespace mailcheck
