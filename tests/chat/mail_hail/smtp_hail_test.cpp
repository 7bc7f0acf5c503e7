// SPDX-License-Identifier: MIT
#include "chat/mail_hail/smtp_hail.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_smtp_server.h"

namespace chat {
namespace {

using test::ScriptedServer;

// Runs the SMTP hail dialogue against a scripted server held in memory and compares the complete
// transcript and outcome, first on the plain HELO way and then on the submission way with EHLO,
// TLS and login. RunAgainst does one dialogue and Check walks a table of cases. In a transcript
// "C: " is a line sent, "S: " a reply read, "S~: " a reply waited for briefly and "TLS" the start
// of encryption; titles and the composing of the text are marked among them. The remaining tests
// call the small helpers behind the dialogue directly: command lines, reply codes, offers,
// settings and addresses.
const std::string Text = "Subject: &&$~VANTRELMSG~$&&10.0.0.5\r\n\r\nQL%Ports: R:1 T:2 F:3\r\n\r\n\r\n.\r\n";

// The two names differ on purpose of the comparison: HELO is expected to carry serverName and EHLO
// the bracketed ehloName, so a transcript shows which was used.
SmtpHailPlan PlainPlan() {
    SmtpHailPlan plan;
    plan.way = SmtpWay::PlainHelo;
    plan.serverName = "mail.example.org";
    plan.ehloName = "[10.0.0.5]";
    plan.sender = "ann@example.org";
    plan.recipient = "bob@example.net";
    return plan;
}

// Same addresses as the plain plan. The password's space has to survive the Base64 login lines,
// and an empty password stands for a hail without login.
SmtpHailPlan SubmissionPlan(std::string password = "s3cret pass") {
    SmtpHailPlan plan = PlainPlan();
    plan.way = SmtpWay::Submission;
    plan.password = std::move(password);
    return plan;
}

struct DialogueRun {
    HailOutcome outcome;
    std::vector<std::string> transcript;
};

// The outcome and the transcript, with the moments the title was set and the
// text composed marked in it.
DialogueRun RunAgainst(ScriptedServer& server, const SmtpHailPlan& plan) {
    SmtpHailEffects effects;
    // Title and compose marks go into the server's own transcript, which fixes their place between
    // the lines sent and read.
    effects.setTitle = [&](std::string_view title) {
        server.transcript.push_back("title: " + std::string(title));
    };
    effects.composeText = [&] {
        server.transcript.push_back("compose");
        return Text;
    };
    // The dialogue runs to its end on this thread, so the transcript is complete when it is copied
    // below.
    HailOutcome outcome = RunSmtpHail(server, plan, effects);
    return {outcome, server.transcript};
}

using Lines = std::vector<std::string>;

// Joins blocks of transcript lines in the order given, so a case can reuse the stretches it shares
// with others and spell out just the part that differs.
Lines Cat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

const Lines PlainHello = {"S: 220 mail.example.org ESMTP\r\n", "C: HELO mail.example.org\r\n",
                          "S: 250 hello\r\n"};
// The title is set after RCPT TO has been sent and before its reply is read, so it appears even
// when the recipient is refused.
const Lines MailAndRcpt = {"C: MAIL FROM:<ann@example.org>\r\n", "S: 250 ok\r\n",
                           "C: RCPT TO:<bob@example.net>\r\n", "title: Sending Hail message to server.",
                           "S: 250 ok\r\n"};
// The text is composed after the 354, so a hail refused earlier never asks for it. This constant
// uses Text and must stay below it, as constants of one source file are initialised in the order
// of their definitions.
const Lines DataAndText = {"C: DATA\r\n", "S: 354 go ahead\r\n", "compose", "C: " + Text,
                           "S: 250 queued\r\n"};
const Lines Quit = {"C: QUIT\r\n", "S: 221 bye\r\n"};
// After a failure the reply to QUIT is waited for briefly.
const Lines QuitAfterFailure = {"C: QUIT\r\n", "S~: 221 bye\r\n"};

struct DialogueCase {
    const char* what;
    SmtpHailPlan plan;
    // Handed out one per read. When the list has run out, a further read fails and leaves no line
    // in the transcript, as in the case without a greeting; test::Silence stands for a reply that
    // does not come, and it does leave a line.
    std::vector<std::string> replies;
    // True means the connection is encrypted before the greeting, so no STARTTLS is expected.
    bool secureFromStart = false;
    // When set, the TLS start fails with this text, which must then appear as the outcome's reply.
    std::string tlsFailure;
    Lines transcript;
    HailOutcome outcome;
};

// On the plain way a reply of several lines counts as a refusal, even with code 250. A 220 in
// answer to HELO means the greeting came late or twice: HELO is sent again, its reply is read in
// full, and the one still outstanding is waited for briefly. Silence there lets the hail go on,
// but a refusal such as "503 twice" ends it. After a refusal QUIT is still sent.
std::vector<DialogueCase> PlainCases() {
    return {
        {"sent",
         PlainPlan(),
         {"220 mail.example.org ESMTP\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "354 go ahead\r\n",
          "250 queued\r\n", "221 bye\r\n"},
         false,
         {},
         Cat({PlainHello, MailAndRcpt, DataAndText, Quit}),
         {HailEnd::Sent, "", 0, true}},
        {"no greeting", PlainPlan(), {}, false, {}, {}, {HailEnd::GreetingFailed, "", 0, false}},
        {"HELO refused",
         PlainPlan(),
         {"220 mail.example.org ESMTP\r\n", "501 who are you\r\n"},
         false,
         {},
         {"S: 220 mail.example.org ESMTP\r\n", "C: HELO mail.example.org\r\n", "S: 501 who are you\r\n",
          "C: QUIT\r\n"},
         {HailEnd::HeloRefused, "501 who are you\r\n", 0, false}},
        {"multi-line reply to HELO",
         PlainPlan(),
         {"220 mail.example.org ESMTP\r\n", "250-hello\r\n250 there\r\n"},
         false,
         {},
         {"S: 220 mail.example.org ESMTP\r\n", "C: HELO mail.example.org\r\n",
          "S: 250-hello\r\n250 there\r\n", "C: QUIT\r\n"},
         {HailEnd::HeloRefused, "250-hello\r\n250 there\r\n", 0, false}},
        {"greeting late: HELO once more, both replies read",
         PlainPlan(),
         {"220-mail.example.org\r\n", "220 ESMTP ready\r\n", "250 hello\r\n", "250 hello again\r\n",
          "250 ok\r\n", "250 ok\r\n", "354 go ahead\r\n", "250 queued\r\n", "221 bye\r\n"},
         false,
         {},
         Cat({{"S: 220-mail.example.org\r\n", "C: HELO mail.example.org\r\n", "S: 220 ESMTP ready\r\n",
               "C: HELO mail.example.org\r\n", "S: 250 hello\r\n", "S~: 250 hello again\r\n"},
              MailAndRcpt,
              DataAndText,
              Quit}),
         {HailEnd::Sent, "", 0, true}},
        {"greeting late, repeated HELO refused",
         PlainPlan(),
         {"220-mail.example.org\r\n", "220 ESMTP ready\r\n", "554 go away\r\n"},
         false,
         {},
         {"S: 220-mail.example.org\r\n", "C: HELO mail.example.org\r\n", "S: 220 ESMTP ready\r\n",
          "C: HELO mail.example.org\r\n", "S: 554 go away\r\n", "C: QUIT\r\n"},
         {HailEnd::HeloRefusedAgain, "554 go away\r\n", 0, false}},
        {"greeting late, second HELO's reply refused",
         PlainPlan(),
         {"220 a\r\n", "220 b\r\n", "250 hello\r\n", "503 twice\r\n"},
         false,
         {},
         {"S: 220 a\r\n", "C: HELO mail.example.org\r\n", "S: 220 b\r\n", "C: HELO mail.example.org\r\n",
          "S: 250 hello\r\n", "S~: 503 twice\r\n", "C: QUIT\r\n"},
         {HailEnd::HeloRefusedAgain, "503 twice\r\n", 0, false}},
        // A server that dropped the early HELO and greeted again: the first
        // HELO's reply never comes, and the hail goes on after a brief wait.
        {"greeting twice, the first HELO dropped",
         PlainPlan(),
         {"220 a\r\n", "220 b\r\n", "250 hello\r\n", test::Silence, "250 ok\r\n", "250 ok\r\n",
          "354 go ahead\r\n", "250 queued\r\n", "221 bye\r\n"},
         false,
         {},
         Cat({{"S: 220 a\r\n", "C: HELO mail.example.org\r\n", "S: 220 b\r\n", "C: HELO mail.example.org\r\n",
               "S: 250 hello\r\n", "S~: " + test::Silence},
              MailAndRcpt,
              DataAndText,
              Quit}),
         {HailEnd::Sent, "", 0, true}},
        {"MAIL FROM refused",
         PlainPlan(),
         {"220 mail.example.org ESMTP\r\n", "250 hello\r\n", "553 sender unknown\r\n"},
         false,
         {},
         Cat({PlainHello,
              {"C: MAIL FROM:<ann@example.org>\r\n", "S: 553 sender unknown\r\n", "C: QUIT\r\n"}}),
         {HailEnd::MailFromRefused, "553 sender unknown\r\n", 0, false}},
        {"RCPT TO refused",
         PlainPlan(),
         {"220 mail.example.org ESMTP\r\n", "250 hello\r\n", "250 ok\r\n", "550 no such user\r\n"},
         false,
         {},
         Cat({PlainHello,
              {"C: MAIL FROM:<ann@example.org>\r\n", "S: 250 ok\r\n", "C: RCPT TO:<bob@example.net>\r\n",
               "title: Sending Hail message to server.", "S: 550 no such user\r\n", "C: QUIT\r\n"}}),
         {HailEnd::RcptToRefused, "550 no such user\r\n", 0, false}},
        {"DATA refused: QUIT still said and answered",
         PlainPlan(),
         {"220 mail.example.org ESMTP\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "451 try later\r\n",
          "221 bye\r\n"},
         false,
         {},
         Cat({PlainHello, MailAndRcpt, {"C: DATA\r\n", "S: 451 try later\r\n"}, QuitAfterFailure}),
         {HailEnd::DataRefused, "451 try later\r\n", 0, true}},
        {"text refused",
         PlainPlan(),
         {"220 mail.example.org ESMTP\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "354 go ahead\r\n",
          "554 bare CR refused\r\n", "221 bye\r\n"},
         false,
         {},
         Cat({PlainHello,
              MailAndRcpt,
              {"C: DATA\r\n", "S: 354 go ahead\r\n", "compose", "C: " + Text, "S: 554 bare CR refused\r\n"},
              QuitAfterFailure}),
         {HailEnd::TextRefused, "554 bare CR refused\r\n", 0, true}},
        {"connection closed instead of a reply to the text",
         PlainPlan(),
         {"220 mail.example.org ESMTP\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "354 go ahead\r\n"},
         false,
         {},
         Cat({PlainHello,
              MailAndRcpt,
              {"C: DATA\r\n", "S: 354 go ahead\r\n", "compose", "C: " + Text, "C: QUIT\r\n"}}),
         {HailEnd::TextRefused, "", 0, false}},
        // The text's one full wait ends the hail: QUIT gets a brief one.
        {"a server that takes the text and never answers",
         PlainPlan(),
         {"220 mail.example.org ESMTP\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "354 go ahead\r\n",
          test::Silence, test::Silence},
         false,
         {},
         Cat({PlainHello,
              MailAndRcpt,
              {"C: DATA\r\n", "S: 354 go ahead\r\n", "compose", "C: " + Text, "S: " + test::Silence,
               "C: QUIT\r\n", "S~: " + test::Silence}}),
         {HailEnd::TextRefused, "", 0, false}},
        {"sent, QUIT unanswered",
         PlainPlan(),
         {"220 mail.example.org ESMTP\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "354 go ahead\r\n",
          "250 queued\r\n"},
         false,
         {},
         Cat({PlainHello, MailAndRcpt, DataAndText, {"C: QUIT\r\n"}}),
         {HailEnd::Sent, "", 0, false}},
        {"multi-line reply to MAIL on the plain way",
         PlainPlan(),
         {"220 mail.example.org ESMTP\r\n", "250 hello\r\n", "250-ok\r\n250 ok\r\n"},
         false,
         {},
         Cat({PlainHello, {"C: MAIL FROM:<ann@example.org>\r\n", "S: 250-ok\r\n250 ok\r\n", "C: QUIT\r\n"}}),
         {HailEnd::MailFromRefused, "250-ok\r\n250 ok\r\n", 0, false}},
        {"improper recipient: nothing but QUIT",
         [] {
             SmtpHailPlan p = PlainPlan();
             // Placed in a command line, this value would end RCPT TO and begin a second one for
             // another recipient. The address check must catch it first: the transcript holds QUIT
             // alone, and not even the greeting is read.
             p.recipient = "bob@example.net>\r\nRCPT TO:<eve@example.org";
             return p;
         }(),
         {"220 mail.example.org ESMTP\r\n"},
         false,
         {},
         {"C: QUIT\r\n"},
         {HailEnd::ImproperRecipient, "", 0, false}},
        {"improper sender",
         [] {
             SmtpHailPlan p = PlainPlan();
             // An empty sender is refused like a malformed one, before MAIL FROM is sent.
             p.sender = "";
             return p;
         }(),
         {"220 mail.example.org ESMTP\r\n"},
         false,
         {},
         {"C: QUIT\r\n"},
         {HailEnd::ImproperSender, "", 0, false}},
    };
}

// The first EHLO reply offers STARTTLS and no AUTH; the login methods come with the second EHLO,
// inside the encrypted connection.
const std::string EhloTlsOffer = "250-mail.example.org\r\n250-PIPELINING\r\n250 STARTTLS\r\n";
// Offers both login methods; the cases that use it with a password expect PLAIN to be chosen.
const std::string EhloAuthOffer = "250-mail.example.org\r\n250-SIZE 1000000\r\n250 AUTH PLAIN LOGIN\r\n";
// From MAIL FROM to QUIT, shared by the submission cases that succeed. The reply to the text has
// two lines, which is accepted on this way though the plain way would refuse it. It is built from
// Text and Quit, so it must stay below both.
const Lines SubmissionTail =
    Cat({{"C: MAIL FROM:<ann@example.org>\r\n", "S: 250 2.1.0 ok\r\n", "C: RCPT TO:<bob@example.net>\r\n",
          "title: Sending Hail message to server.", "S: 250 2.1.5 ok\r\n", "C: DATA\r\n",
          "S: 354 go ahead\r\n", "compose", "C: " + Text, "S: 250-2.0.0 queued\r\n250 2.0.0 as 12AB\r\n"},
         Quit});
// The replies that go with SubmissionTail; the two must be changed together, line for line.
const std::vector<std::string> SubmissionTailReplies = {
    "250 2.1.0 ok\r\n", "250 2.1.5 ok\r\n", "354 go ahead\r\n", "250-2.0.0 queued\r\n250 2.0.0 as 12AB\r\n",
    "221 bye\r\n"};

// Puts a case's own opening replies before the shared tail. The head is taken by value, so the
// shared list is not changed.
std::vector<std::string> With(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// What was learned before encryption is not reused: after the TLS start EHLO is sent again and the
// new offer decides. A failed TLS start ends the transcript without QUIT, while a refused STARTTLS
// still gets one. If AUTH is offered without encryption and a password is set, the hail ends
// before any login line; if AUTH is not offered at all, it is sent without a login.
std::vector<DialogueCase> SubmissionCases() {
    return {
        {"STARTTLS, then AUTH PLAIN",
         SubmissionPlan(),
         With({"220 ready\r\n", EhloTlsOffer, "220 go ahead\r\n", EhloAuthOffer, "235 ok\r\n"},
              SubmissionTailReplies),
         false,
         {},
         Cat({{"S: 220 ready\r\n", "C: EHLO [10.0.0.5]\r\n", "S: " + EhloTlsOffer, "C: STARTTLS\r\n",
               "S: 220 go ahead\r\n", "TLS", "C: EHLO [10.0.0.5]\r\n", "S: " + EhloAuthOffer,
               "C: AUTH PLAIN AGFubkBleGFtcGxlLm9yZwBzM2NyZXQgcGFzcw==\r\n", "S: 235 ok\r\n"},
              SubmissionTail}),
         {HailEnd::Sent, "", 0, true}},
        {"implicit TLS, AUTH LOGIN only",
         SubmissionPlan(),
         With({"220 ready\r\n", "250-mail.example.org\r\n250 AUTH=LOGIN\r\n", "334 VXNlcm5hbWU6\r\n",
               "334 UGFzc3dvcmQ6\r\n", "235 ok\r\n"},
              SubmissionTailReplies),
         true,
         {},
         Cat({{"S: 220 ready\r\n", "C: EHLO [10.0.0.5]\r\n", "S: 250-mail.example.org\r\n250 AUTH=LOGIN\r\n",
               "C: AUTH LOGIN\r\n", "S: 334 VXNlcm5hbWU6\r\n", "C: YW5uQGV4YW1wbGUub3Jn\r\n",
               "S: 334 UGFzc3dvcmQ6\r\n", "C: czNjcmV0IHBhc3M=\r\n", "S: 235 ok\r\n"},
              SubmissionTail}),
         {HailEnd::Sent, "", 0, true}},
        {"AUTH offered without encryption: the password stays home",
         SubmissionPlan(),
         {"220 ready\r\n", EhloAuthOffer},
         false,
         {},
         {"S: 220 ready\r\n", "C: EHLO [10.0.0.5]\r\n", "S: " + EhloAuthOffer, "C: QUIT\r\n"},
         {HailEnd::AuthInClear, "", 0, false}},
        {"no password: AUTH offered but not used",
         SubmissionPlan(""),
         With({"220 ready\r\n", EhloAuthOffer}, SubmissionTailReplies),
         true,
         {},
         Cat({{"S: 220 ready\r\n", "C: EHLO [10.0.0.5]\r\n", "S: " + EhloAuthOffer}, SubmissionTail}),
         {HailEnd::Sent, "", 0, true}},
        {"password set, server offers no AUTH: sent without login",
         SubmissionPlan(),
         With({"220 ready\r\n", "250-mail.example.org\r\n250 SIZE 100\r\n"}, SubmissionTailReplies),
         false,
         {},
         Cat({{"S: 220 ready\r\n", "C: EHLO [10.0.0.5]\r\n", "S: 250-mail.example.org\r\n250 SIZE 100\r\n"},
              SubmissionTail}),
         {HailEnd::Sent, "", 0, true}},
        {"certificate not verified",
         SubmissionPlan(),
         {"220 ready\r\n", EhloTlsOffer, "220 go ahead\r\n"},
         false,
         "certificate verify failed: unable to get local issuer certificate",
         {"S: 220 ready\r\n", "C: EHLO [10.0.0.5]\r\n", "S: " + EhloTlsOffer, "C: STARTTLS\r\n",
          "S: 220 go ahead\r\n", "TLS"},
         {HailEnd::TlsFailed, "certificate verify failed: unable to get local issuer certificate", 0, false}},
        {"STARTTLS refused",
         SubmissionPlan(),
         {"220 ready\r\n", EhloTlsOffer, "454 TLS not available\r\n"},
         false,
         {},
         {"S: 220 ready\r\n", "C: EHLO [10.0.0.5]\r\n", "S: " + EhloTlsOffer, "C: STARTTLS\r\n",
          "S: 454 TLS not available\r\n", "C: QUIT\r\n"},
         {HailEnd::TlsFailed, "454 TLS not available\r\n", 0, false}},
        {"login refused",
         SubmissionPlan(),
         {"220 ready\r\n", EhloAuthOffer, "535 5.7.8 bad credentials\r\n"},
         true,
         {},
         {"S: 220 ready\r\n", "C: EHLO [10.0.0.5]\r\n", "S: " + EhloAuthOffer,
          "C: AUTH PLAIN AGFubkBleGFtcGxlLm9yZwBzM2NyZXQgcGFzcw==\r\n", "S: 535 5.7.8 bad credentials\r\n",
          "C: QUIT\r\n"},
         {HailEnd::LoginRefused, "535 5.7.8 bad credentials\r\n", 0, false}},
        {"no login method this program knows",
         SubmissionPlan(),
         {"220 ready\r\n", "250-mail.example.org\r\n250 AUTH CRAM-MD5\r\n"},
         true,
         {},
         {"S: 220 ready\r\n", "C: EHLO [10.0.0.5]\r\n", "S: 250-mail.example.org\r\n250 AUTH CRAM-MD5\r\n",
          "C: QUIT\r\n"},
         {HailEnd::NoLoginMethod, "", 0, false}},
        {"EHLO refused",
         SubmissionPlan(),
         {"220 ready\r\n", "502 not implemented\r\n"},
         false,
         {},
         {"S: 220 ready\r\n", "C: EHLO [10.0.0.5]\r\n", "S: 502 not implemented\r\n", "C: QUIT\r\n"},
         {HailEnd::HeloRefused, "502 not implemented\r\n", 0, false}},
        {"RCPT refused after a multi-line reply to MAIL",
         SubmissionPlan(""),
         {"220 ready\r\n", "250 mail.example.org\r\n", "250-2.1.0 fine\r\n250 2.1.0 ok\r\n",
          "550 5.1.1 unknown\r\n"},
         false,
         {},
         {"S: 220 ready\r\n", "C: EHLO [10.0.0.5]\r\n", "S: 250 mail.example.org\r\n",
          "C: MAIL FROM:<ann@example.org>\r\n", "S: 250-2.1.0 fine\r\n250 2.1.0 ok\r\n",
          "C: RCPT TO:<bob@example.net>\r\n", "title: Sending Hail message to server.",
          "S: 550 5.1.1 unknown\r\n", "C: QUIT\r\n"},
         {HailEnd::RcptToRefused, "550 5.1.1 unknown\r\n", 0, false}},
    };
}

void Check(const std::vector<DialogueCase>& cases) {
    for (const auto& c : cases) {
        ScriptedServer server(c.replies, c.secureFromStart, c.tlsFailure);
        // The server is new for each case, so replies and transcript lines do not carry over.
        const DialogueRun run = RunAgainst(server, c.plan);
        EXPECT_EQ(run.transcript, c.transcript) << c.what;
        EXPECT_EQ(run.outcome, c.outcome) << c.what;
        // "s3cret" begins the password of the submission plans, so a reply that carried it into
        // the outcome, and from there to the user, would fail here.
        EXPECT_EQ(run.outcome.reply.find("s3cret"), std::string::npos) << c.what;
    }
}

TEST(SmtpHailTest, PlainWay) { Check(PlainCases()); }
TEST(SmtpHailTest, SubmissionWay) { Check(SubmissionCases()); }

// Goes through the submission dialogues once more, but looks just at whether encryption was on
// when a login line went out. It therefore also covers cases added to the table later, whatever
// transcript they expect.
TEST(SmtpHailTest, PasswordIsNeverSentUnencrypted) {
    for (const auto& c : SubmissionCases()) {
        ScriptedServer server(c.replies, c.secureFromStart, c.tlsFailure);
        const DialogueRun run = RunAgainst(server, c.plan);
        bool secure = c.secureFromStart;
        for (const auto& line : run.transcript) {
            // The transcript notes "TLS" even when the start fails, so the mark counts as
            // encryption only in cases without a scripted failure.
            if (line == "TLS") secure = c.tlsFailure.empty();
            // The first test finds both AUTH commands. AUTH LOGIN sends the password on a line of
            // its own without a keyword, so that line is compared as a whole; if the plans'
            // password changes, this constant must change too.
            if (line.starts_with("C: AUTH") || line == "C: czNjcmV0IHBhc3M=\r\n") {
                EXPECT_TRUE(secure) << c.what;
            }
        }
    }
}

TEST(SmtpHailTest, CommandLines) {
    EXPECT_EQ(HeloLine("mail.example.org"), "HELO mail.example.org\r\n");
    EXPECT_EQ(EhloLine("[10.0.0.5]"), "EHLO [10.0.0.5]\r\n");
    EXPECT_EQ(MailFromLine("ann@example.org"), "MAIL FROM:<ann@example.org>\r\n");
    EXPECT_EQ(RcptToLine("bob@example.net"), "RCPT TO:<bob@example.net>\r\n");
    EXPECT_EQ(DataLine, "DATA\r\n");
    EXPECT_EQ(QuitLine, "QUIT\r\n");
    // AUTH PLAIN joins a zero byte, the user, another zero byte and the password before encoding.
    // Here that is 1 + 15 + 1 + 11 = 28 bytes, which gives ten groups of four characters, the last
    // one padded with "==".
    EXPECT_EQ(AuthPlainLine("ann@example.org", "s3cret pass"),
              "AUTH PLAIN AGFubkBleGFtcGxlLm9yZwBzM2NyZXQgcGFzcw==\r\n");
    // Lengths 0 to 6 go through each padding: one byte left over gives "==", two give "=", none
    // gives no padding. The last pair has bytes above 127, which go wrong if a signed char is
    // shifted without being made unsigned first.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"},
                                                           {"\xff\xfe", "//4="}};
    for (auto [in, out] : vectors) EXPECT_EQ(Base64Line(in), std::string(out) + "\r\n") << in;
}

TEST(SmtpHailTest, EhloName) {
    EXPECT_EQ(EhloNameFor("10.0.0.5"), "[10.0.0.5]");
    // An empty address falls back to the loopback address, so EHLO always has a name.
    EXPECT_EQ(EhloNameFor(""), "[127.0.0.1]");
    // A value with a line break would add a command of its own behind EHLO; it is replaced as a
    // whole, not cut at the break.
    EXPECT_EQ(EhloNameFor("10.0.0.5\r\nRSET"), "[127.0.0.1]");
}

TEST(SmtpHailTest, PlainPositiveRule) {
    // Positive means that the reply begins with the code followed by a space. So "250 " passes,
    // while "250" alone, the hyphen of a continued reply and a leading space all fail. The last
    // line of a longer reply does not count: "354-go" followed by "354 " is still refused.
    const struct {
        const char* reply;
        const char* code;
        bool positive;
    } cases[] = {
        {"250 ok\r\n", "250", true},  {"250 ", "250", true},
        {"250", "250", false},        {"250-ok\r\n", "250", false},
        {"251 ok\r\n", "250", false}, {"220 late\r\n", "220", true},
        {"354 go\r\n", "354", true},  {"354-go\r\n354 \r\n", "354", false},
        {"", "250", false},           {" 250 ok", "250", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPositivePlain(c.reply, c.code), c.positive) << c.reply;
}

TEST(SmtpHailTest, FinalReplyCode) {
    // Here the last line decides, so "220-hi" followed by "554 no" gives 554. A bare "250" is a
    // complete last line, unlike under the plain rule above. Without a last line, or with anything
    // but three digits in front, the result is -1.
    const std::pair<const char*, int> cases[] = {
        {"250 ok\r\n", 250},
        {"250-a\r\n250-b\r\n250 c\r\n", 250},
        {"250-a\r\n", -1},
        {"250\r\n", 250},
        {"25x ok\r\n", -1},
        {"", -1},
        {"220-hi\r\n554 no\r\n", 554},
        {"ok\r\n", -1},
    };
    for (auto [reply, code] : cases) EXPECT_EQ(FinalReplyCode(reply), code) << reply;
}

TEST(SmtpHailTest, EhloOffer) {
    // Keywords are matched without regard to case, and the order of the methods after AUTH does
    // not matter.
    const EhloOffer both = ReadEhloOffer("250-host\r\n250-starttls\r\n250 AUTH LOGIN PLAIN\r\n");
    EXPECT_TRUE(both.startTls);
    EXPECT_TRUE(both.auth && both.authPlain && both.authLogin);
    // The older spelling with "=" must be read like "AUTH PLAIN", since some servers still offer
    // it that way.
    const EhloOffer old = ReadEhloOffer("250-host\r\n250-AUTH=PLAIN\r\n250 8BITMIME\r\n");
    EXPECT_TRUE(old.auth && old.authPlain);
    EXPECT_FALSE(old.startTls || old.authLogin);
    // The server's name on the first line is no keyword.
    EXPECT_FALSE(ReadEhloOffer("250 STARTTLS\r\n").startTls);
    // The keyword has to match as a whole word; a mere beginning of "AUTH" is not an offer.
    EXPECT_FALSE(ReadEhloOffer("250-host\r\n250 AUTHORITY\r\n").auth);
}

TEST(SmtpHailTest, SubmissionSteps) {
    // The four flags are STARTTLS, AUTH, the PLAIN method and the LOGIN method, in that order.
    const EhloOffer tls{true, false, false, false};
    const EhloOffer plain{false, true, true, false};
    const EhloOffer login{false, true, false, true};
    const EhloOffer other{false, true, false, false};
    // The second argument says whether the connection is already encrypted, the third whether
    // there is a password.
    EXPECT_EQ(NextSubmissionStep(tls, false, true), SubmissionStep::StartTls);
    // Encryption is taken whenever it is offered, even with no password to protect.
    EXPECT_EQ(NextSubmissionStep(tls, false, false), SubmissionStep::StartTls);
    // Once encrypted, STARTTLS is not asked for again, or the dialogue would go round in a circle;
    // with no AUTH offered the hail is sent at once.
    EXPECT_EQ(NextSubmissionStep(tls, true, true), SubmissionStep::Send);
    // The same offer gives three results: stop when the password would go out in clear, send when
    // there is none, log in when encrypted.
    EXPECT_EQ(NextSubmissionStep(plain, false, true), SubmissionStep::AuthInClear);
    EXPECT_EQ(NextSubmissionStep(plain, false, false), SubmissionStep::Send);
    EXPECT_EQ(NextSubmissionStep(plain, true, true), SubmissionStep::AuthPlain);
    EXPECT_EQ(NextSubmissionStep(login, true, true), SubmissionStep::AuthLogin);
    // AUTH is offered but with neither known method, so a hail that has a password stops here
    // instead of going out without a login.
    EXPECT_EQ(NextSubmissionStep(other, true, true), SubmissionStep::NoLoginMethod);
}

// A password selects the submission way on any port, here even on 25. Without one the port
// decides: 587 and 465 are the standard submission ports, and others such as 2525 stay with plain
// HELO.
TEST(SmtpHailTest, WayChoice) {
    EXPECT_EQ(ChooseSmtpWay(25, false), SmtpWay::PlainHelo);
    EXPECT_EQ(ChooseSmtpWay(2525, false), SmtpWay::PlainHelo);
    EXPECT_EQ(ChooseSmtpWay(25, true), SmtpWay::Submission);
    EXPECT_EQ(ChooseSmtpWay(587, false), SmtpWay::Submission);
    EXPECT_EQ(ChooseSmtpWay(465, false), SmtpWay::Submission);
}

TEST(SmtpHailTest, ServerSetting) {
    const struct {
        const char* setting;
        std::optional<ServerSetting> expected;
    } cases[] = {
        {"mail.example.org", ServerSetting{"mail.example.org", 25}},
        {"mail.example.org:587", ServerSetting{"mail.example.org", 587}},
        {"127.0.0.1:2525", ServerSetting{"127.0.0.1", 2525}},
        {"[::1]:465", ServerSetting{"::1", 465}},
        {"[::1]", ServerSetting{"::1", 25}},
        {"::1", ServerSetting{"::1", 25}},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:12ab", std::nullopt},
        {":25", std::nullopt},
        {"", std::nullopt},
        {"[::1", std::nullopt},
        {"[::1]x", std::nullopt},
    };
    // The 25 is the port used when the setting names none. Ports run from 1 to 65535, so 0 and
    // 65536 are refused, as is an empty or partly numeric one. In "::1" the colons belong to the
    // address; an IPv6 address needs brackets to carry a port, and nothing but a port may follow
    // the closing bracket.
    for (const auto& c : cases) EXPECT_EQ(ReadServerSetting(c.setting, 25), c.expected) << c.setting;
}

// The rule is narrower than the mail standards: a quoted local part with a space is valid there
// but refused here. Spaces, commas, semicolons, angle brackets and control characters could split
// an address into several or end the command line, and a leading hyphen could pass for a program
// option. The last case is too long, with 250 + 12 = 262 characters.
TEST(SmtpHailTest, ProperAddresses) {
    const std::pair<std::string, bool> cases[] = {
        {"ann@example.org", true},
        {"ann.b+hail@mail.example.org", true},
        {"ann@[10.0.0.1]", true},
        {"", false},
        {"ann", false},
        {"@example.org", false},
        {"ann@", false},
        {"-oQ/tmp@example.org", false},
        {"ann@example.org bob@example.org", false},
        {"ann@example.org,bob@example.org", false},
        {"ann@example.org>\r\nRCPT TO:<eve@x", false},
        {"ann@exam\tple.org", false},
        {"\"ann b\"@example.org", false},
        {"ann@example.org;", false},
        {std::string(250, 'a') + "@example.org", false},
    };
    for (const auto& [address, proper] : cases) EXPECT_EQ(IsProperMailAddress(address), proper) << address;
    // No value means that both addresses are proper; otherwise the result names the one at fault
    // and serves directly as the hail's end.
    EXPECT_EQ(CheckHailAddresses("ann@example.org", "bob@example.net"), std::nullopt);
    EXPECT_EQ(CheckHailAddresses("ann", "bob@example.net"), HailEnd::ImproperSender);
    EXPECT_EQ(CheckHailAddresses("ann@example.org", "-bob@example.net"), HailEnd::ImproperRecipient);
}

}  // namespace
}  // namespace chat
