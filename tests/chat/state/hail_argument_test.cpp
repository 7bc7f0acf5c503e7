// SPDX-License-Identifier: MIT
#include "chat/state/hail_argument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chat {
namespace {

TEST(SplitHailArgument, SplitsFourFieldsAndRefusesWhatCannotBeUsed) {
    const std::string address259 = std::string(259 - 3 - 13, '1');  // "-HN" + address + "@6667@6668@21"
    struct Case {
        std::string argument;
        std::optional<HailFields> fields;
    };
    const Case cases[] = {
        {"-HN10.0.0.2@6667@6668@21", HailFields{"10.0.0.2", "6667", "6668", "21"}},
        {"-HNhost.example.org@1@2@3", HailFields{"host.example.org", "1", "2", "3"}},
        {"-HN1.2.3.4@6667x@6668@21 and more", HailFields{"1.2.3.4", "6667x", "6668", "21 and more"}},
        {"-HN" + address259 + "@6667@6668@21", HailFields{address259, "6667", "6668", "21"}},
        {"-HN" + address259 + "1@6667@6668@21", std::nullopt},  // 260 characters
        {"", std::nullopt},
        {"-HN", std::nullopt},
        {"-HN10.0.0.2@6667@6668", std::nullopt},       // two "@"
        {"-HN10.0.0.2@6667@6668@21@7", std::nullopt},  // four "@"
        {"-HN@@@", std::nullopt},
        {"-HN@6667@6668@21", std::nullopt},
        {"-HN10.0.0.2@@6668@21", std::nullopt},
        {"-HN10.0.0.2@port@6668@21", std::nullopt},
        {"-HN10.0.0.2@6667@6668@", std::nullopt},
        {"-HN10.0.0.2@6667@6668@21\n-L", std::nullopt},
        {"-HN10.0.0.2\t@6667@6668@21", std::nullopt},
        {std::string("-HN10.0.0.2@6667@6668@21\x7f"), std::nullopt},
        // Ports outside what the port dialog allows.
        {"-HN127.0.0.1@99999@0@70000", std::nullopt},
        {"-HN10.0.0.2@10000@6668@21", std::nullopt},
        {"-HN10.0.0.2@6667@6668@4294967317", std::nullopt},  // 21 after a 32-bit wrap
        {"-HN10.0.0.2@9999@1@00021", HailFields{"10.0.0.2", "9999", "1", "00021"}},
        // Port 0 names no port: a copy would listen on any free one.
        {"-HN10.0.0.2@9999@0@00021", std::nullopt},
        {"-HN10.0.0.2@0@0@0", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitHailArgument(c.argument), c.fields) << c.argument;
}

// Texts a stranger could send: the "@" counted in the whole text once
// disagreed with the fields split after its first three characters.
TEST(SplitHailArgument, OddTextsAreRefusedWithoutReadingPastTheFields) {
    const std::string cases[] = {
        "",
        "@",
        "@@",
        "@@@",
        "@@@@",
        "@@@@@@",
        "-HN@@",
        "1@2@3",
        "-H@@@",
        std::string(259, '@'),
        std::string(260, '@'),
        std::string(100000, '@'),
        "-HN" + std::string(256, 'a'),
        "-HN" + std::string(100000, '1'),
        "-HN1.2.3.4@1@2@" + std::string(242, '@'),
    };
    for (const std::string& c : cases) EXPECT_EQ(SplitHailArgument(c), std::nullopt) << c.size();
    // The first three characters are skipped whatever they hold.
    EXPECT_EQ(SplitHailArgument("@@@1.2.3.4@1@2@3"), (HailFields{"1.2.3.4", "1", "2", "3"}));
}

// Every short text over the characters that matter: a result is either
// nothing or the four fields of the text after its first three characters.
TEST(SplitHailArgument, EveryShortTextGivesADefinedResult) {
    const std::string alphabet = "@1.";
    std::string text;
    std::size_t accepted = 0;  // texts split into fields: the check below saw both results
    const auto check = [&accepted](const std::string& argument) {
        const std::optional<HailFields> fields = SplitHailArgument(argument);
        if (!fields) return;
        ++accepted;
        ASSERT_GE(argument.size(), 3u);
        EXPECT_EQ(
            fields->Address + "@" + fields->ReceivePort + "@" + fields->TransmitPort + "@" + fields->FilePort,
            argument.substr(3))
            << argument;
    };
    // All texts of up to 11 characters, by counting in base 3.
    for (std::size_t length = 0; length <= 11; ++length) {
        std::vector<std::size_t> digits(length, 0);
        for (;;) {
            text.clear();
            for (std::size_t d : digits) text += alphabet[d];
            check(text);
            std::size_t i = 0;
            while (i < length && ++digits[i] == alphabet.size()) digits[i++] = 0;
            if (i == length) break;
        }
    }
    EXPECT_GT(accepted, 0u);
}

TEST(HailPortNumber, TakesTheLeadingDigitsFrom1To9999) {
    struct Case {
        std::string field;
        std::optional<int> port;
    };
    const Case cases[] = {
        {"0", std::nullopt},
        {"0000", std::nullopt},
        {"0x", std::nullopt},
        {"1", 1},
        {"21", 21},
        {"9999", 9999},
        {"6667x", 6667},
        {"000000080", 80},
        {"10000", std::nullopt},
        {"99999", std::nullopt},
        {"65536", std::nullopt},
        {"", std::nullopt},
        {"x1", std::nullopt},
        {"-1", std::nullopt},
        {" 21", std::nullopt},
        {std::string(40, '9'), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(HailPortNumber(c.field), c.port) << c.field;
}

TEST(HailArgumentFor, GivesOnlyWhatACopyTakes) {
    EXPECT_EQ(HailArgumentFor("10.0.0.2", 6667, 6668, 21), "10.0.0.2@6667@6668@21");
    EXPECT_EQ(HailArgumentFor("10.0.0.2", 0, 6668, 21), std::nullopt);
    EXPECT_EQ(HailArgumentFor("10.0.0.2", 6667, 10000, 21), std::nullopt);
    EXPECT_EQ(HailArgumentFor("", 6667, 6668, 21), std::nullopt);
    EXPECT_EQ(HailArgumentFor("10.0.0.2\n-L", 6667, 6668, 21), std::nullopt);
    // "-HN" + the argument: at most MaxHailArgument characters.
    const std::string fits(MaxHailArgument - HailArgumentPrefix.size() - 15, 'h');  // + "@9999@9999@9999"
    EXPECT_EQ(HailArgumentFor(fits, 9999, 9999, 9999), fits + "@9999@9999@9999");
    EXPECT_EQ(HailArgumentFor(fits + "h", 9999, 9999, 9999), std::nullopt);
    EXPECT_EQ(HailArgumentFor(fits + "h", 1, 9999, 9999), fits + "h@1@9999@9999");
    // Every argument it gives, the copy splits back into the same fields.
    for (std::size_t length = 1; length < 300; length += 7) {
        const std::string address(length, 'a');
        if (const auto argument = HailArgumentFor(address, 6667, 6668, 21)) {
            EXPECT_EQ(SplitHailArgument(std::string(HailArgumentPrefix) + *argument),
                      (HailFields{address, "6667", "6668", "21"}));
        }
    }
}

TEST(ParseHailArgument, KeepsTheStoredFieldsWhenTheArgumentIsRefused) {
    ParseHailArgument("-HN10.0.0.2@6667@6668@21");
    EXPECT_EQ(HailArgValid, 1);
    ParseHailArgument("-HN10.0.0.9@1");
    EXPECT_EQ(HailArgValid, 0);
    EXPECT_EQ(HailArgAddress.Get(), "10.0.0.2");
    EXPECT_EQ(HailArgument.Get(), "10.0.0.2");  // the same buffer
    EXPECT_EQ(HailArgReceivePort.Get(), "6667");
    EXPECT_EQ(HailArgTransmitPort.Get(), "6668");
    EXPECT_EQ(HailArgFilePort.Get(), "21");
}

}  // namespace
}  // namespace chat
