// SPDX-License-Identifier: MIT
#include "mailcheck/state/check_texts.h"

#include <gtest/gtest.h>

namespace mailcheck {
namespace {

// Checks how server replies and failures become the short status line, and how that line and
// message headers are judged afterwards. The reply to STAT is used twice, once as text cut out by
// position and once as a number with an upper bound. Failure texts depend on the kind of worker
// and, for some failures, on what the server said. Most cases sit in tables whose input is printed
// when a row fails.
TEST(StatusFromStat, Table) {
    const struct {
        const char* reply;
        const char* status;
    } cases[] = {
        {"+OK 0 0", "CL : NO messages"},
        {"+OK 3 1234", "CL : 3 message(s)"},
        {"+OK 12", "CL : 12"},  // no blank: the rest, and no " message(s)"
        {"+OK", "CL : "},
        {"+OK ", "CL : "},
        {"+OK 05 10", "CL : NO messages"},  // the first character decides
        {"+OK  7 1", "CL :  message(s)"},
    };
    // The text after "+OK " runs to the next blank, and only that blank brings the " message(s)"
    // ending. With "+OK  7 1" the second blank comes at once, so the number is empty and just the
    // ending is left.
    for (const auto& c : cases) EXPECT_EQ(StatusFromStat(c.reply), c.status) << c.reply;
}

TEST(StatusFromStat, ALongReplyIsCut) {
    // The 400 digits and the prefix are cut to exactly the limit, not refused.
    EXPECT_EQ(StatusFromStat("+OK " + std::string(400, '9')).size(), StatusTextLimit);
}

TEST(MessageCountFromStat, Table) {
    EXPECT_EQ(MessageCountFromStat("+OK 3 1234", 1000), 3);
    EXPECT_EQ(MessageCountFromStat("+OK 500", 1000), 500);
    EXPECT_EQ(MessageCountFromStat("+OK", 1000), 0);
    EXPECT_EQ(MessageCountFromStat("+OK x", 1000), 0);
    // The digits exceed every integer type, so the count must stop at the given maximum rather
    // than wrap around.
    EXPECT_EQ(MessageCountFromStat("+OK 99999999999999999999999 1", 1000), 1000);
}

TEST(CheckFailureText, TablePerWorkerFamily) {
    using F = CheckFailure;
    // The two families differ in five rows: the missing greeting, and the missing or refused
    // replies to the user name and the password. The numbers in the loop texts tell those steps
    // apart.
    const struct {
        F failure;
        const char* once;
        const char* loop;
    } cases[] = {
        {F::NoSocket, "Can't open socket!", "Can't open socket!"},
        {F::HostNotFound, "Can't get host name!", "Can't get host name!"},
        {F::ConnectFailed, "Can't connect to port!", "Can't connect to port!"},
        {F::NoGreeting, "Connect error!", "Connect error 1!"},
        {F::GreetingRefused, "Connection error 3!", "Connection error 3!"},
        {F::NoUserReply, "Connect error!", "Connect error 2!"},
        {F::UserRefused, "Connection error 3!", "Connection error!"},
        {F::NoPassReply, "Connect error!", "Connect error 4!"},
        {F::PassRefused, "Connection error 3!", "Connection error!"},
        {F::NoStatReply, "STAT error!", "STAT error!"},
        {F::StatRefused, "Connection error!", "Connection error!"},
        {F::ReplyTooLong, "Server reply too long!", "Server reply too long!"},
        {F::NoTopReply, "TOP error!", "TOP error!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckFailureText(WorkerFamily::CheckOnce, c.failure), c.once);
        EXPECT_EQ(CheckFailureText(WorkerFamily::Autocheck, c.failure), c.loop);
    }
}

TEST(CheckFailureText, AServerReplyIsShownWhereThereIsOne) {
    EXPECT_EQ(CheckFailureText(WorkerFamily::Autocheck, CheckFailure::PassRefused, "-ERR [AUTH] failed"),
              "-ERR [AUTH] failed");
    // Without a greeting there is no reply to show, so the text passed along is ignored.
    EXPECT_EQ(CheckFailureText(WorkerFamily::CheckOnce, CheckFailure::NoGreeting, "-ERR ignored"),
              "Connect error!");
    EXPECT_EQ(
        CheckFailureText(WorkerFamily::CheckOnce, CheckFailure::StatRefused, std::string(300, 'e')).size(),
        StatusTextLimit);
    // For a TLS failure the last argument is added behind the fixed text instead of replacing it.
    EXPECT_EQ(CheckFailureText(WorkerFamily::CheckOnce, CheckFailure::TlsFailed, {}, "bad certificate"),
              "TLS error! bad certificate");
}

TEST(IsHailMessage, Table) {
    // The marker must follow "Subject: " directly, with exactly one blank, though the subject need
    // not be the first header. "Subject: &&$~VANTRELMSG~$&&" has 27 characters, so the last two
    // rows are 4096 and 4097 characters long, just at and just over the limit.
    const struct {
        std::string headers;
        bool hail;
    } cases[] = {
        {"From: a\r\nSubject: &&$~VANTRELMSG~$&&10.0.0.1\r\n", true},
        {"Subject: &&$~QUILLETMSG~$&&\r\n", true},
        {"X: 1\r\nSubject: &&$~VANTRELMSG~$&&", true},
        {"Subject: &&$~vantrelmsg~$&&\r\n", false},  // case counts
        {"Subject: Re: &&$~VANTRELMSG~$&&\r\n", false},
        {"Subject:&&$~VANTRELMSG~$&&\r\n", false},
        {"", false},
        {"Subject: &&$~VANTRELMSG~$&&" + std::string(4096 - 27, 'x'), true},
        {"Subject: &&$~VANTRELMSG~$&&" + std::string(4097 - 27, 'x'), false},  // longer than 4096
    };
    for (const auto& c : cases) EXPECT_EQ(IsHailMessage(c.headers), c.hail) << c.headers.substr(0, 40);
}

TEST(StatusSaysMail, Table) {
    EXPECT_TRUE(StatusSaysMail("CL : 3 message(s)"));
    EXPECT_TRUE(StatusSaysMail("CL : 12"));
    EXPECT_FALSE(StatusSaysMail("CL : NO messages"));
    // The prefix alone is not enough: six characters are refused here, while the seven of "CL :
    // 12" above are accepted.
    EXPECT_FALSE(StatusSaysMail("CL : 1"));  // six characters
    EXPECT_FALSE(StatusSaysMail("Connect error!"));
}

}  // namespace
}  // namespace mailcheck
