// SPDX-License-Identifier: MIT
#include "chat/mail_hail/mail_hail_sender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "tests/support/scripted_mail_peer.h"

namespace chat {
namespace {

using testsupport::PeerStep;
using testsupport::ScriptedMailPeer;
using Steps = std::vector<std::string>;

const std::string Text =
    "Subject: &&$~VANTRELMSG~$&&\r\n\r\nQL%Ports: R:1 T:2 F:3\r\nQLH%Note: hi\r\n\r\n\r\n.\r\n";

// Every effect as one line, in the order the sender used them; any thread.
class Recorder {
public:
    // The closures point to this Recorder, so it must outlive the sender that holds them.
    // runSendmail is not set here; a test that goes the sendmail way has to add it.
    MailHailEffects Effects() {
        MailHailEffects fx;
        fx.setTitle = [this](std::string_view t) { Add("title " + std::string(t)); };
        fx.restoreTitle = [this] { Add("restore title"); };
        fx.enableHailButton = [this](bool on) { Add(on ? "button on" : "button off"); };
        fx.showBox = [this](const HailBox& b) { Add("box " + b.title + " / " + b.text); };
        // Recorded as the enum's number: the report cases below expect "notice 1" for a sent hail
        // and "notice 0" for a failure from DATA onwards.
        fx.startNotice = [this](NoticeCode c) { Add("notice " + std::to_string(static_cast<int>(c))); };
        fx.focusLocalEntry = [this] { Add("focus"); };
        // Listening is reported at the first question and sleep returns at once, so a hail is not
        // held up unless a test replaces these.
        fx.listening = [] { return true; };
        fx.sleep = [](int) {};
        fx.localAddress = [] { return std::string("127.0.0.1"); };
        // The address is recorded too, which shows that the value from localAddress reached the
        // text.
        fx.composeText = [this](const std::string& address) {
            Add("compose " + address);
            return Text;
        };
        return fx;
    }
    Steps Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Searches under the lock, so a test can poll for a line while the sender's thread is still
    // adding others.
    bool Saw(const std::string& call) {
        std::lock_guard lock(mutex_);
        return std::find(calls_.begin(), calls_.end(), call) != calls_.end();
    }

private:
    void Add(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::mutex mutex_;
    Steps calls_;
};

// The password also picks the dialogue: without one the hail goes the plain HELO way to the peer's
// port, with one it goes the submission way with EHLO.
MailHailSettings SettingsFor(const std::string& server, std::string password = {}) {
    MailHailSettings s;
    s.smtpServer = server;
    s.smtpAddress = "ann@example.org";
    s.smtpPassword = std::move(password);
    return s;
}

const HailRequest Bob{0, 4, "Bob", "bob@example.net"};

// Uses a new connection for each hail and limits its waits to 5000 ms. It stops at SendBySmtp, so
// the button, notice and focus lines of a whole hail do not appear in the recorder.
HailOutcome Send(const MailHailSettings& settings, Recorder& recorder) {
    mail::MailConnection connection;
    connection.SetTimeout(5000);
    return SendBySmtp(connection, settings, Bob, recorder.Effects());
}

TEST(MailHailSender, PlainHailOverTheTransportWithEveryReplySplitIntoSingleBytes) {
    ScriptedMailPeer peer({{"", "220 peer ready\r\n"},
                           {"HELO 127.0.0.1\r\n", "250 peer\r\n"},
                           {"MAIL FROM:<ann@example.org>\r\n", "250 ok\r\n"},
                           {"RCPT TO:<bob@example.net>\r\n", "250 ok\r\n"},
                           {"DATA\r\n", "354 go ahead\r\n"},
                           {Text, "250 taken\r\n"},
                           {"QUIT\r\n", "221 bye\r\n"}},
                          ScriptedMailPeer::Split::EveryByte);
    Recorder recorder;
    const HailOutcome outcome = Send(SettingsFor(peer.Server()), recorder);
    // The fields are the end, the server's refusing reply, the system's error number and whether
    // QUIT was answered.
    EXPECT_EQ(outcome, (HailOutcome{HailEnd::Sent, {}, 0, true}));
    EXPECT_EQ(peer.Mismatch(), "");
    EXPECT_EQ(recorder.Calls(), (Steps{"title Connecting with mail server.",
                                       "title Sending Hail message to server.", "compose 127.0.0.1"}));
}

// A server that dropped the early HELO and greeted again never answers that
// HELO. The connection's own wait is long here: only a brief wait for the
// missing reply lets the hail go on.
TEST(MailHailSender, AServerThatGreetsTwiceAndDropsTheFirstHeloGetsTheHail) {
    // The second greeting arrives where the reply to HELO belongs. HELO is then repeated, and the
    // single 250 answers the repeated one.
    ScriptedMailPeer peer({{"", "220 peer ready\r\n"},
                           {"HELO 127.0.0.1\r\n", "220 peer ready again\r\n"},
                           {"HELO 127.0.0.1\r\n", "250 peer\r\n"},
                           {"MAIL FROM:<ann@example.org>\r\n", "250 ok\r\n"},
                           {"RCPT TO:<bob@example.net>\r\n", "250 ok\r\n"},
                           {"DATA\r\n", "354 go ahead\r\n"},
                           {Text, "250 taken\r\n"},
                           {"QUIT\r\n", "221 bye\r\n"}});
    Recorder recorder;
    mail::MailConnection connection;
    connection.SetTimeout(10 * 60 * 1000);
    const HailOutcome outcome = SendBySmtp(connection, SettingsFor(peer.Server()), Bob, recorder.Effects());
    EXPECT_EQ(outcome, (HailOutcome{HailEnd::Sent, {}, 0, true}));
    EXPECT_EQ(peer.Mismatch(), "");
}

TEST(MailHailSender, ABriefWaitEndsByItselfAndKeepsWhatArrivesLater) {
    // The empty reply means no greeting is sent, so the brief wait below has nothing to read.
    ScriptedMailPeer peer({{"", ""}, {"QUIT\r\n", "221 bye\r\n"}});
    mail::MailConnection connection;
    ASSERT_TRUE(connection.Connect({"127.0.0.1", peer.Port()}));
    connection.SetTimeout(10 * 60 * 1000);
    // The second argument is the length of the brief wait in milliseconds, against ten minutes for
    // the connection's own.
    MailConnectionLink link(connection, 100);
    const SmtpReply silent = link.ReceiveBriefly();
    EXPECT_EQ(silent.status, ReplyStatus::Failed);
    // The brief wait has to put the connection's own time-out back, or the replies after it would
    // be given just 100 ms.
    EXPECT_EQ(connection.Timeout(), 10 * 60 * 1000);
    // The connection is as before: the next command's reply is read in full.
    ASSERT_TRUE(link.Send(QuitLine));
    const SmtpReply bye = link.Receive();
    EXPECT_EQ(bye.status, ReplyStatus::Ok);
    EXPECT_EQ(bye.text, "221 bye\r\n");
}

TEST(MailHailSender, MultiLineRepliesAreOneReplyOnTheSubmissionWay) {
    // A password makes it the submission way; a server that offers no AUTH
    // and no TLS gets the hail without a login.
    ScriptedMailPeer peer({{"", "220-peer ready\r\n220 welcome\r\n"},
                           {"EHLO [127.0.0.1]\r\n", "250-peer\r\n250-SIZE 100000\r\n250 8BITMIME\r\n"},
                           {"MAIL FROM:<ann@example.org>\r\n", "250 ok\r\n"},
                           {"RCPT TO:<bob@example.net>\r\n", "250-fine\r\n250 ok\r\n"},
                           {"DATA\r\n", "354 go ahead\r\n"},
                           {Text, "250 taken\r\n"},
                           {"QUIT\r\n", "221 bye\r\n"}},
                          ScriptedMailPeer::Split::EveryByte);
    Recorder recorder;
    // The EHLO name is the local address in brackets. Lines with a hyphen after the code continue
    // a reply, so MAIL FROM may not go out before "250 8BITMIME" has been read.
    const HailOutcome outcome = Send(SettingsFor(peer.Server(), "pw"), recorder);
    EXPECT_EQ(outcome.end, HailEnd::Sent);
    EXPECT_EQ(peer.Mismatch(), "");
}

TEST(MailHailSender, ConnectFailuresCarryTheirKind) {
    Recorder recorder;
    // Settings that name no host: nothing is looked up.
    EXPECT_EQ(Send(SettingsFor(""), recorder).end, HailEnd::HostNotResolved);
    // A port that is not a number spoils the whole setting, so the outcome is the same as for an
    // empty one.
    EXPECT_EQ(Send(SettingsFor("127.0.0.1:notaport"), recorder).end, HailEnd::HostNotResolved);
    // A port nobody listens on: the listener is closed before the hail connects.
    int port = 0;
    {
        net::CancellableSocket closed;
        closed.Open();
        // Port 0 lets the system pick a free port. Its number must be read before the block ends,
        // as the socket is closed there.
        closed.Bind(net::LoopbackAddress, 0);
        port = closed.LocalPort();
    }
    const HailOutcome refused = Send(SettingsFor("127.0.0.1:" + std::to_string(port)), recorder);
    EXPECT_EQ(refused.end, HailEnd::ConnectFailed);
    // The system's own error number has to survive into the outcome.
    EXPECT_EQ(refused.errorNumber, ECONNREFUSED);
    // Addresses are checked before anything is sent.
    MailHailSettings noSender = SettingsFor("127.0.0.1:1");
    noSender.smtpAddress = "-oQ/tmp/x";
    // If the connect came first, an unused port 1 would give ConnectFailed here instead.
    EXPECT_EQ(Send(noSender, recorder).end, HailEnd::ImproperSender);
}

struct ReportCase {
    const char* name;
    HailOutcome outcome;
    Steps calls;
};

TEST(MailHailSender, ReportsShowBoxNoticeButtonTitleAndFocusInTheirOrder) {
    // Failures before DATA free the button first, then show the box and restore the title, with no
    // notice. From DATA on a notice is given, and the box is shown for a refused DATA but not for
    // a refused text. Focus returns when QUIT was answered, and also after a refused sendmail,
    // which has no QUIT.
    const ReportCase cases[] = {
        {"sent", {HailEnd::Sent, {}, 0, true}, {"notice 1", "button on", "focus"}},
        {"sent, QUIT unanswered", {HailEnd::Sent, {}, 0, false}, {"notice 1", "button on"}},
        {"HELO refused",
         {HailEnd::HeloRefused, "550 no\r\n", 0, false},
         {"button on", "box Attention! Server error #2! / 550 no\r\n", "restore title"}},
        {"DATA refused",
         {HailEnd::DataRefused, "554 no\r\n", 0, true},
         {"box Attention! Server error #5! / 554 no\r\n", "notice 0", "button on", "focus"}},
        {"text refused", {HailEnd::TextRefused, "554 spam\r\n", 0, true}, {"notice 0", "button on", "focus"}},
        {"sendmail refused", {HailEnd::SendmailRefused, {}, 1, false}, {"notice 0", "button on", "focus"}},
        {"connect failed",
         {HailEnd::ConnectFailed, {}, 111, false},
         {"button on", "box Cannot connect to port! Error code :  / ", "restore title"}},
    };
    for (const ReportCase& c : cases) {
        // A new Recorder for each case keeps the lines of one case out of the next comparison.
        Recorder recorder;
        ApplyHailReport(HailReportFor(c.outcome, 2), recorder.Effects());
        EXPECT_EQ(recorder.Calls(), c.calls) << c.name;
    }
}

TEST(MailHailSender, TheSendmailWayWaitsForListeningAndRunsTheProgram) {
    Recorder recorder;
    MailHailEffects fx = recorder.Effects();
    int polls = 0;
    // Answers no twice and yes at the third question, so a sender that did not wait would leave
    // polls below 3.
    fx.listening = [&polls] { return ++polls == 3; };
    std::vector<std::string> argsSeen;
    std::string inputSeen;
    fx.runSendmail = [&](const std::string&, const std::vector<std::string>& args, const std::string& input) {
        argsSeen = args;
        inputSeen = input;
        // Started, no system error, exit status 0: the combination that counts as sent.
        return SendmailRun{true, 0, 0};
    };
    MailHailSettings settings = SettingsFor("unused");
    settings.useSystemSendmail = true;
    mail::MailConnection connection;
    // A default-made stop token can never ask for a stop, so the hail runs to its end on this
    // thread.
    SendMailHail(Bob, settings, fx, connection, std::stop_token{});
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(argsSeen, (std::vector<std::string>{"-i", "-f", "ann@example.org", "--", "bob@example.net"}));
    // The program gets the text in converted form, not with the line ends and final dot used for
    // SMTP.
    EXPECT_EQ(inputSeen, SendmailInput(Text));
    EXPECT_EQ(recorder.Calls(),
              (Steps{"button off", "title Initiating Hail message.", "title Querying data .....",
                     "compose 127.0.0.1", "title Attempting to send Hailing message .....", "notice 1",
                     "button on", "focus"}));
}

TEST(MailHailSender, AStopEndsAHailWaitingForTheServerAndReportsNothing) {
    // The server takes the connection and never greets.
    ScriptedMailPeer peer(std::vector<PeerStep>{{"never sent\r\n", ""}});
    Recorder recorder;
    {
        MailHailSender sender(Bob, SettingsFor(peer.Server()), recorder.Effects());
        // Polls for at most 500 * 10 ms, about five seconds, so a sender that never starts fails
        // the assertion below instead of hanging the test.
        for (int i = 0; i < 500 && !recorder.Saw("title Connecting with mail server."); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(recorder.Saw("title Connecting with mail server."));
    }  // the destructor stops and joins: a blocked read returns at once
    // The thread has been joined, so the list is final. No box, notice or "button on" may follow
    // the last title.
    EXPECT_EQ(recorder.Calls(),
              (Steps{"button off", "title Initiating Hail message.", "title Connecting with mail server."}));
}

}  // namespace
}  // namespace chat
