// SPDX-License-Identifier: MIT
#include "chat/mail_hail/sendmail_hail.h"

#include <gtest/gtest.h>

namespace chat {
namespace {

using Args = std::vector<std::string>;

// Checks the sendmail way of sending a hail without starting a program. SendmailArguments is
// tested directly; RunSendmailHail gets a Recorder whose run effect notes the command line and
// input and returns a result set by the test. The order of the events matters: wait for listening,
// compose, then run, and nothing at all when an address is improper.
TEST(SendmailHailTest, ArgumentVector) {
    EXPECT_EQ(SendmailArguments("ann@example.org", "bob@example.net"),
              (Args{"-i", "-f", "ann@example.org", "--", "bob@example.net"}));
    // Each of these is tried as sender and as recipient: a leading hyphen, a space, a comma, a
    // line break, nothing, and no @.
    for (const char* bad : {"-oi@x.org", "a@b c@d", "a@b,c@d", "a@b\nc@d", "", "bob"}) {
        EXPECT_EQ(SendmailArguments(bad, "bob@example.net"), std::nullopt) << bad;
        EXPECT_EQ(SendmailArguments("ann@example.org", bad), std::nullopt) << bad;
    }
}

struct Recorder {
    std::vector<std::string> events;
    // Whether the program started, the system's error number if it did not, and its exit status.
    SendmailRun result{true, 0, 0};
    std::string input;
    SendmailEffects Effects() {
        SendmailEffects fx;
        fx.setTitle = [this](std::string_view t) { events.push_back("title: " + std::string(t)); };
        fx.waitForListening = [this] { events.push_back("wait"); };
        fx.composeText = [this] {
            events.push_back("compose");
            return std::string("Subject: &&$~VANTRELMSG~$&&1.2.3.4\r\n\r\nQLH%Note: hi\r\n\r\n\r\n.\r\n");
        };
        fx.run = [this](const std::string& program, const Args& args, const std::string& in) {
            std::string line = "run " + program;
            for (const auto& a : args) line += " " + a;
            events.push_back(line);
            input = in;
            return result;
        };
        return fx;
    }
};

TEST(SendmailHailTest, SentOnExitStatusZero) {
    Recorder rec;
    const HailOutcome outcome = RunSendmailHail("ann@example.org", "bob@example.net", rec.Effects());
    EXPECT_EQ(outcome, (HailOutcome{HailEnd::Sent, "", 0, true}));
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"wait", "title: Querying data .....", "compose",
                                        "title: Attempting to send Hailing message .....",
                                        "run /usr/sbin/sendmail -i -f ann@example.org -- bob@example.net"}));
    // The CR LF line ends have become LF and the closing dot line is gone, while the blank lines
    // before it stay.
    EXPECT_EQ(rec.input, "Subject: &&$~VANTRELMSG~$&&1.2.3.4\n\nQLH%Note: hi\n\n\n");
}

TEST(SendmailHailTest, RefusedAndNotStarted) {
    Recorder rec;
    rec.result = {true, 0, 75};
    // The outcome's number is the exit status (75) when the program ran, and the system's error
    // number (2) when it did not start.
    EXPECT_EQ(RunSendmailHail("ann@example.org", "bob@example.net", rec.Effects()),
              (HailOutcome{HailEnd::SendmailRefused, "", 75, false}));
    rec.result = {false, 2, 0};
    EXPECT_EQ(RunSendmailHail("ann@example.org", "bob@example.net", rec.Effects()),
              (HailOutcome{HailEnd::SendmailNotStarted, "", 2, false}));
}

TEST(SendmailHailTest, ImproperAddressesStartNothing) {
    Recorder rec;
    // Put on a command line, "--help" would look like an option; the address check has to stop it
    // first.
    EXPECT_EQ(RunSendmailHail("ann@example.org", "--help", rec.Effects()).end, HailEnd::ImproperRecipient);
    EXPECT_EQ(RunSendmailHail("", "bob@example.net", rec.Effects()).end, HailEnd::ImproperSender);
    EXPECT_TRUE(rec.events.empty());
}

}  // namespace
}  // namespace chat
