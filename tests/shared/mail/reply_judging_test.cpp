// SPDX-License-Identifier: MIT
#include "shared/mail/reply_judging.h"

#include <gtest/gtest.h>

#include "tests/support/mail_printers.h"

namespace mail {
namespace {

// Checks the functions that judge reply lines of POP3 and SMTP without a connection. Each takes
// text as the server sent it and gives back a verdict, a code or parsed values, with an empty
// result or -1 for a line that does not fit. The later tests take whole lists of lines for
// capabilities, and the text shown for a refused password. Nothing is shared between the tests.
TEST(ReplyJudging, Pop3StatusLines) {
    struct Case {
        const char* line;
        // Only the first three characters count, and they must match exactly: "+OKAY" passes,
        // "+ok" and " +OK" do not.
        bool positive;
    } cases[] = {{"+OK", true},  {"+OK ready", true}, {"+OKAY", true}, {"-ERR no", false},
                 {"+ok", false}, {"", false},         {" +OK", false}, {"+O", false}};
    for (const auto& c : cases) EXPECT_EQ(IsPop3Positive(c.line), c.positive) << c.line;
}

TEST(ReplyJudging, StatAndListLines) {
    EXPECT_EQ(ParseStatReply("+OK 2 320"), (MaildropSize{2, 320}));
    EXPECT_EQ(ParseStatReply("+OK 0 0 trailing words"), (MaildropSize{0, 0}));
    // A number must end at a space or at the end of the line, so "32x" is refused. The 16-digit
    // count is refused for its length, though its value would fit in 64 bits.
    for (const char* bad : {"+OK", "+OK 2", "+OK x 3", "-ERR 2 320", "+OK 2 32x", "+OK 1234567890123456 1"})
        EXPECT_FALSE(ParseStatReply(bad)) << bad;
    EXPECT_EQ(ParseListLine("1 120"), (MessageSize{1, 120}));
    // The same parser takes a line of the list and the one-line answer about a single message,
    // which has "+OK" in front.
    EXPECT_EQ(ParseListLine("+OK 3 77"), (MessageSize{3, 77}));
    EXPECT_FALSE(ParseListLine("one 120"));
    EXPECT_FALSE(ParseListLine(""));
}

TEST(ReplyJudging, SmtpLines) {
    struct Case {
        const char* line;
        // -1 stands for no code: too few digits, letters, or a first digit as in "650".
        int code;
        bool last;
        // "250x" has a code but is neither a last nor a continuing line. A reader that checks both
        // can tell it is malformed.
        bool continuation;
    } cases[] = {
        {"250 ok", 250, true, false},  {"250-first", 250, false, true},
        {"250", 250, true, false},     {"354 go ahead", 354, true, false},
        {"550 no", 550, true, false},  {"25 short", -1, false, false},
        {"abc def", -1, false, false}, {"650 unknown", -1, false, false},
        {"250x", 250, false, false},   {"", -1, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SmtpReplyCode(c.line), c.code) << c.line;
        EXPECT_EQ(IsSmtpLastLine(c.line), c.last) << c.line;
        EXPECT_EQ(IsSmtpContinuationLine(c.line), c.continuation) << c.line;
    }
    EXPECT_TRUE(ReplyStartsWith("250 mail.example", "250 "));
    EXPECT_FALSE(ReplyStartsWith("250-mail.example", "250 "));
    EXPECT_FALSE(ReplyStartsWith("25", "250 "));
    EXPECT_TRUE(IsSmtpPositive(250));
    // 354 asks the client to go on, so it counts as positive along with 250.
    EXPECT_TRUE(IsSmtpPositive(354));
    EXPECT_FALSE(IsSmtpPositive(421));
    EXPECT_FALSE(IsSmtpPositive(-1));
}

TEST(ReplyJudging, CapabilitiesOfCapaAndEhlo) {
    const std::vector<std::string> capa = {"TOP", "USER", "stls", "SASL PLAIN"};
    EXPECT_TRUE(HasCapability(capa, "STLS"));
    // The first word of a line is compared without regard to case, so "SASL PLAIN" answers to
    // "SASL" and "stls" to "STLS".
    EXPECT_TRUE(HasCapability(capa, "SASL"));
    EXPECT_FALSE(HasCapability(capa, "UIDL"));
    // The first line holds the server's name and greeting, so "greets" must not be found.
    // "STARTTLSX" is there to show that a longer word is no match.
    const std::vector<std::string> ehlo = {"250-mail.example greets you", "250-STARTTLSX", "250-AUTH=LOGIN",
                                           "250-AUTH plain login", "250 STARTTLS"};
    EXPECT_TRUE(HasCapability(ehlo, "STARTTLS"));
    EXPECT_FALSE(HasCapability(ehlo, "greets"));
    // Both spellings, "AUTH=LOGIN" and "AUTH plain login", add to one list in capitals. LOGIN is
    // offered twice but listed once, where it was first seen.
    EXPECT_EQ(SmtpAuthMechanisms(ehlo), (std::vector<std::string>{"LOGIN", "PLAIN"}));
    EXPECT_TRUE(SmtpAuthMechanisms({"250-mail.example", "250 SIZE 100"}).empty());
}

TEST(ReplyJudging, UidlLines) {
    EXPECT_EQ(ParseUidlLine("+OK 2 abc-1"), (MessageUid{2, "abc-1"}));
    EXPECT_EQ(ParseUidlLine("7 x"), (MessageUid{7, "x"}));
    EXPECT_EQ(ParseUidlLine("+OK 2"), std::nullopt);
    EXPECT_EQ(ParseUidlLine("-ERR no such message"), std::nullopt);
    EXPECT_EQ(ParseUidlLine("+OK x 2"), std::nullopt);
    // The identifier ends at the next space, and what follows is ignored.
    EXPECT_EQ(ParseUidlLine("+OK 3 abcd extra"), (MessageUid{3, "abcd"}));
    EXPECT_EQ(ParseUidlLine("+OK 3 "), std::nullopt);
}

TEST(ReplyJudging, ARefusedPasswordShowsOnlyItsStatusWordCodeAndOurReason) {
    EXPECT_EQ(ShownPasswordRefusal("-ERR [AUTH] Authentication failed."),
              "-ERR [AUTH] The login was refused.");
    // The word "password" in any case picks this reason. The server's own words, here with "pw"
    // among them, are not passed on.
    EXPECT_EQ(ShownPasswordRefusal("-ERR Wrong Password: pw"), "-ERR The password was refused.");
    EXPECT_EQ(ShownPasswordRefusal("-ERR [LOGIN-DELAY] wait"),
              "-ERR [LOGIN-DELAY] Logged in too recently: try again later.");
    EXPECT_EQ(ShownPasswordRefusal("-ERR [SYS/PERM] pw"),
              "-ERR [SYS/PERM] The server has a lasting problem.");
    EXPECT_EQ(ShownPasswordRefusal(""), "-ERR The login was refused.");
}

}  // namespace
}  // namespace mail
