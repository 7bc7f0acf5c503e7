// SPDX-License-Identifier: MIT
#include "chat/state/hail_argument.h"

#include <gtest/gtest.h>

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
        {"-HN10.0.0.2@9999@0@00021", HailFields{"10.0.0.2", "9999", "0", "00021"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitHailArgument(c.argument), c.fields) << c.argument;
}

TEST(HailPortNumber, TakesTheLeadingDigitsWithinThePortDialogsRange) {
    struct Case {
        std::string field;
        std::optional<int> port;
    };
    const Case cases[] = {
        {"0", 0},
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
