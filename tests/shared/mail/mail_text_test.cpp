// SPDX-License-Identifier: MIT
#include "shared/mail/mail_text.h"

#include <gtest/gtest.h>

#include "shared/mail/dot_stuffing.h"
#include "shared/mail/server_address.h"

namespace mail {
namespace {

// Checks the text helpers of the mail code on fixed inputs: a server setting split into host and
// port, a body made ready for the wire and read back from it, Base64, the masking of a password in
// a reply, and the splitting of text into lines. The tests call free functions with literals and
// share no state, so they can run in any order. The tables stream the input into the failure
// message, which tells the rows apart.
TEST(ServerAddress, HostAndOptionalPort) {
    struct Case {
        const char* setting;
        // nullopt means the whole setting is refused. Port 0, 65536, a sign, a letter after the
        // digits and a second colon all end there, and so does "0000110", whose value 110 would
        // fit but which is seven digits long.
        std::optional<ServerAddress> expected;
    } cases[] = {
        {"mail.example.org", ServerAddress{"mail.example.org", 110}},
        {" mail.example.org:995 ", ServerAddress{"mail.example.org", 995}},
        {"127.0.0.1:1", ServerAddress{"127.0.0.1", 1}},
        {"host:65535", ServerAddress{"host", 65535}},
        {"host:65536", std::nullopt},
        {"host:0", std::nullopt},
        {"host:", std::nullopt},
        {":110", std::nullopt},
        {"", std::nullopt},
        {"host:11a", std::nullopt},
        {"host:-1", std::nullopt},
        {"two words", std::nullopt},
        {"a:1:2", std::nullopt},
        {"host:0000110", std::nullopt},
    };
    // 110 is only the fallback: "mail.example.org" gets it, while " mail.example.org:995 " keeps
    // its 995 and loses the spaces around it.
    for (const auto& c : cases) EXPECT_EQ(ParseServerAddress(c.setting, 110), c.expected) << c.setting;
    EXPECT_EQ(ParseServerAddress("smtp.example.org", SmtpDefaultPort)->port, 25);
    EXPECT_TRUE(IsImplicitTlsPort(995));
    EXPECT_TRUE(IsImplicitTlsPort(465));
    EXPECT_FALSE(IsImplicitTlsPort(587));
}

TEST(DotStuffing, BodyGoesOutWithCrLfAndDoubledDots) {
    struct Case {
        const char* text;
        // CRLF, a lone CR and a lone LF each end a line, a last line without an end gets one, and
        // the closing dot line follows. So "a\r\r\nb" is "a", an empty line and "b".
        const char* wire;
    } cases[] = {
        {"", ".\r\n"},
        {"a", "a\r\n.\r\n"},
        {"a\r\n", "a\r\n.\r\n"},
        {"a\nb", "a\r\nb\r\n.\r\n"},
        {"a\rb", "a\r\nb\r\n.\r\n"},
        {".", "..\r\n.\r\n"},
        {".x\n..y\nz.\n", "..x\r\n...y\r\nz.\r\n.\r\n"},
        {"a\r\n.\r\nb", "a\r\n..\r\nb\r\n.\r\n"},
        {"\n\n", "\r\n\r\n.\r\n"},
        {"a\r\r\nb", "a\r\n\r\nb\r\n.\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(DotStuffBody(c.text), c.wire) << c.text;
}

TEST(DotStuffing, ReceivedLinesLoseTheirFirstDot) {
    EXPECT_EQ(DotUnstuffLine(".."), ".");
    EXPECT_EQ(DotUnstuffLine("...x"), "..x");
    EXPECT_EQ(DotUnstuffLine(".x"), "x");
    EXPECT_EQ(DotUnstuffLine("x."), "x.");
    EXPECT_EQ(DotUnstuffLine(""), "");
    // The end is judged on the line as received. If ".." were unstuffed first, it would become "."
    // and end the body too early.
    EXPECT_TRUE(IsBodyTerminator("."));
    EXPECT_FALSE(IsBodyTerminator(".."));
    EXPECT_FALSE(IsBodyTerminator(". "));
}

TEST(MailText, Base64AndSecretsAndLines) {
    EXPECT_EQ(Base64(""), "");
    EXPECT_EQ(Base64("f"), "Zg==");
    EXPECT_EQ(Base64("fo"), "Zm8=");
    EXPECT_EQ(Base64("foo"), "Zm9v");
    // The length has to be given because the literal starts with a NUL: 1 + 3 + 1 + 6 = 11 bytes.
    EXPECT_EQ(Base64(std::string("\0ann\0s3cret", 11)), "AGFubgBzM2NyZXQ=");
    EXPECT_EQ(Base64("\xff\xfe"), "//4=");
    EXPECT_EQ(WithoutSecret("-ERR bad pass s3cret s3cret", "s3cret"), "-ERR bad pass *** ***");
    EXPECT_EQ(WithoutSecret("-ERR x", ""), "-ERR x");
    // Every case, control bytes inside ignored; not other separators.
    EXPECT_EQ(WithoutSecret("password=S3CRET!", "s3cret"), "password=***!");
    // The literal is in two pieces because a hex escape takes every hex digit after it: "\x7fet"
    // would be read as \x7fe and a "t".
    EXPECT_EQ(WithoutSecret("s3c\x01r\x7f"
                            "et and s3c ret",
                            "s3cret"),
              "*** and s3c ret");
    EXPECT_EQ(WithoutSecret("\x01s3cret", "s3cret"), "\x01***");
    // After "s3" fails to go on as the secret, the search must resume at the second "s3", or this
    // match would be missed.
    EXPECT_EQ(WithoutSecret("s3s3cret", "s3cret"), "s3***");
    EXPECT_EQ(WithoutSecret("abc", "\x01"), "abc");  // nothing but control bytes: nothing to mask
    EXPECT_EQ(SplitLines("a\r\nb\r\n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitLines("a\r\n\r\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(SplitLines("").empty());
}

}  // namespace
}  // namespace mail
