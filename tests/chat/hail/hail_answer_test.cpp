// SPDX-License-Identifier: MIT
#include "chat/hail/hail_answer.h"

#include <gtest/gtest.h>

#include "chat/hail/hail_parse.h"
#include "chat/state/hail_argument.h"

namespace chat {
namespace {

// Follows a received hail from its announced ports and sender address to the action taken.
// SyncPortsFromHail crosses the announced ports for this side, AnnouncedPorts and IsHailerAddress
// decide what is acceptable, and PlanHailConnect combines them into connect, start a copy, do
// nothing or refuse. The last test feeds the planned argument into SplitHailArgument, so that
// planner and copy agree on what is valid.
TEST(HailAnswerTest, SyncPortsFromHail) {
    struct Case {
        const char* name;
        PortTriple announced;
        PortTriple own;
        bool match;
        PortTriple after;
    };
    // Ports match when the first two announced, swapped, and the third as it stands equal the own
    // ones: {7001, 7002, 21} fits {7002, 7001, 21} but not itself. Zeros pass through here, since
    // the range check belongs to AnnouncedPorts.
    const std::vector<Case> cases = {
        {"defaults on both sides", {6667, 6667, 21}, {6667, 6667, 21}, true, {6667, 6667, 21}},
        {"crossed already", {7001, 7002, 21}, {7002, 7001, 21}, true, {7002, 7001, 21}},
        {"differing ports are crossed", {7001, 7002, 7003}, {6667, 6667, 21}, false, {7002, 7001, 7003}},
        {"equal ports taken as they stand", {5000, 5000, 22}, {6667, 6667, 21}, false, {5000, 5000, 22}},
        {"same but not crossed", {7001, 7002, 21}, {7001, 7002, 21}, false, {7002, 7001, 21}},
        {"only the file port differs", {6667, 6667, 22}, {6667, 6667, 21}, false, {6667, 6667, 22}},
        {"zero ports", {0, 0, 0}, {6667, 6667, 21}, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const PortSync sync = SyncPortsFromHail(c.announced, c.own);
        EXPECT_EQ(sync.alreadyMatch, c.match) << c.name;
        EXPECT_EQ(sync.ports, c.after) << c.name;
    }
}

TEST(HailAnswerTest, AnnouncedPortsAreNumbersFrom1To9999) {
    EXPECT_EQ(AnnouncedPorts("R:6667 T:6668 F:21"), (PortTriple{6667, 6668, 21}));
    // Leading zeros are fine within four digits, so 0001 reads as 1, while 66670 fails.
    EXPECT_EQ(AnnouncedPorts("R:1 T:9999 F:0001"), (PortTriple{1, 9999, 1}));
    // 0 names no port: a listener bound to it takes any free port.
    for (const char* bad : {"R:0 T:0 F:0", "R:0 T:1 F:1", "R:1 T:0000 F:1", "R:1 T:1 F:0", "Unknown", "",
                            "R:66670 T:1 F:1", "R:1 T:2", "R:1 T:2 F:", "R:-1 T:2 F:3", "R:1 T:2 F:3 ",
                            "R:1 T:2 F:3;rm", "R:1\tT:2 F:3", "T:1 R:2 F:3", "R:a T:2 F:3"}) {
        // The form is matched exactly: a trailing blank, a tab between parts or swapped labels are
        // enough to fail.
        EXPECT_FALSE(AnnouncedPorts(bad)) << bad;
    }
}

TEST(HailAnswerTest, HailerAddress) {
    for (const char* good : {"10.0.0.2", "127.0.0.1", "host", "mail.example.org", "a-b.c0"}) {
        EXPECT_TRUE(IsHailerAddress(good)) << good;
    }
    // A label may have at most 63 characters. The string is named because the list below holds
    // only a pointer into it, which has to stay valid for the whole loop.
    const std::string longLabel(64, 'a');
    for (const std::string bad :
         {"", "10.0.0.256", "1.2.3", "1.2.3.4.5", "-host", "host-", "a..b", "host name", "host;rm -rf", "-HN",
          "h\x01st", ".", "10.0.0.2 ", longLabel.c_str()}) {
        EXPECT_FALSE(IsHailerAddress(bad)) << bad;
    }
    EXPECT_TRUE(IsHailerAddress(std::string(63, 'a') + ".example"));
}

TEST(HailAnswerTest, ControlCharactersAreShownAsBlanks) {
    // Only the escape byte is replaced; the [31m behind it is ordinary text and stays.
    EXPECT_EQ(Printable("a\rb\nc\x1b[31md\x7f"), "a b c [31md ");
    HailEntry hail;
    hail.Subject = "&&$~VANTRELMSG~$&&10.0.0.2\x07";
    hail.Ports = "R:1 T:2 F:3";
    EXPECT_EQ(HailerLine(hail), "IP : 10.0.0.2    Ports : R:1 T:2 F:3");
}

// The address is appended to the subject marker, where HailSenderAddress finds it again. Fields
// not set here stay at their defaults.
HailEntry From(const std::string& address, const std::string& ports) {
    HailEntry hail;
    hail.Subject = "&&$~VANTRELMSG~$&&" + address;
    hail.From = "ann@example.org";
    hail.Ports = ports;
    return hail;
}

TEST(HailAnswerTest, PlanHailConnect) {
    struct Case {
        const char* name;
        HailEntry hail;
        bool autoSync, connected, prompt;
        HailConnectAction action;
        std::optional<PortTriple> sync;
        std::string argument;
    };
    const auto A = HailConnectAction::Connect;
    // Address and ports are checked before the flags, so a bad hail is refused even when nothing
    // would have been done with it. "Unknown" is the exception among unreadable ports: it connects
    // with the own ports. A second copy needs all three flags and readable ports.
    const std::vector<Case> cases = {
        {"connect and take over the ports", From("10.0.0.2", "R:7001 T:7002 F:7003"), true, false, true, A,
         PortTriple{7001, 7002, 7003}, ""},
        {"connect without taking over", From("10.0.0.2", "R:7001 T:7002 F:7003"), false, false, true, A,
         std::nullopt, ""},
        {"unknown ports connect with the own", From("10.0.0.2", "Unknown"), true, false, true, A,
         std::nullopt, ""},
        {"connected: a second copy", From("10.0.0.2", "R:7001 T:7002 F:7003"), true, true, true,
         HailConnectAction::StartCopy, std::nullopt, "10.0.0.2@7001@7002@7003"},
        {"connected without auto-sync: nothing", From("10.0.0.2", "R:7001 T:7002 F:7003"), false, true, true,
         HailConnectAction::Nothing, std::nullopt, ""},
        {"connected, unknown ports: nothing", From("10.0.0.2", "Unknown"), true, true, true,
         HailConnectAction::Nothing, std::nullopt, ""},
        {"log list while connected: nothing", From("10.0.0.2", "R:1 T:2 F:3"), true, true, false,
         HailConnectAction::Nothing, std::nullopt, ""},
        {"log list connects", From("host.example", "R:1 T:2 F:3"), true, false, false, A, PortTriple{1, 2, 3},
         ""},
        {"empty address", From("", "R:1 T:2 F:3"), true, false, true, HailConnectAction::Refuse, std::nullopt,
         ""},
        {"an option for an address", From("-LNN", "R:1 T:2 F:3"), true, true, true, HailConnectAction::Refuse,
         std::nullopt, ""},
        {"an @ in the address", From("1.2.3.4@1@1@1", "R:1 T:2 F:3"), true, true, true,
         HailConnectAction::Refuse, std::nullopt, ""},
        {"ports out of range", From("10.0.0.2", "R:99999 T:2 F:3"), true, false, true,
         HailConnectAction::Refuse, std::nullopt, ""},
        {"ports not numbers, even without auto-sync", From("10.0.0.2", "R:x T:2 F:3"), false, false, true,
         HailConnectAction::Refuse, std::nullopt, ""},
        {"port 0, even without auto-sync", From("10.0.0.2", "R:0 T:0 F:0"), false, false, true,
         HailConnectAction::Refuse, std::nullopt, ""},
        {"port 0 while connected", From("10.0.0.2", "R:6667 T:6668 F:0"), true, true, true,
         HailConnectAction::Refuse, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const HailConnectPlan plan = PlanHailConnect(c.hail, c.autoSync, c.connected, c.prompt);
        EXPECT_EQ(plan.action, c.action) << c.name;
        // The plan carries the announced ports uncrossed, {7001, 7002, 7003}; swapping them is the
        // job of SyncPortsFromHail.
        EXPECT_EQ(plan.syncPorts, c.sync) << c.name;
        EXPECT_EQ(plan.hailArgument, c.argument) << c.name;
        // The address is compared only for Connect, as a second copy gets its address inside
        // hailArgument.
        if (plan.action == A) {
            EXPECT_EQ(plan.address, HailSenderAddress(c.hail.Subject)) << c.name;
        }
    }
}

// AnnouncedPorts returns nothing both for R:x and for numbers out of range, yet the user sees
// different texts, so the planner has to tell the two apart.
TEST(HailAnswerTest, ARefusalSaysWhy) {
    const struct {
        HailEntry hail;
        std::string_view text;
    } cases[] = {
        {From("", "R:1 T:2 F:3"), UnusableHailText},
        {From("10.0.0.2", "R:x T:2 F:3"), UnusableHailText},
        {From("10.0.0.2", "R:0 T:0 F:0"), UnusablePortsText},
        {From("10.0.0.2", "R:6667 T:66680 F:21"), UnusablePortsText},
    };
    for (const auto& c : cases) {
        const HailConnectPlan plan = PlanHailConnect(c.hail, true, false, true);
        EXPECT_EQ(plan.action, HailConnectAction::Refuse) << c.hail.Ports;
        EXPECT_EQ(plan.refusal, c.text) << c.hail.Ports;
    }
}

// A host name of exactly `length` characters: labels of up to 63 letters
// joined by dots.
std::string HostOfLength(std::size_t length) {
    std::string host(length <= 63 ? length : 60, 'h');
    // Another label needs room for a dot and at least one letter, hence the 2.
    while (host.size() + 2 <= length) {
        const std::size_t rest = length - host.size() - 1;
        // With 61 left, a label of 60 would leave one character, room for a dot only. Taking 59
        // leaves two: length 122 becomes 60 + 1 + 59 + 1 + 1.
        host += "." + std::string(rest <= 60 ? rest : (rest == 61 ? 59 : 60), 'h');
    }
    return host;
}

// A copy started for a hail checks its argument itself; the prompt starts one
// only for what the copy will take, and a hail it refuses changes nothing.
TEST(HailAnswerTest, TheCopyTakesEveryArgumentThePromptStartsItWith) {
    // 253 characters is the longest host name allowed, so this walks every valid length.
    for (std::size_t length = 1; length <= 253; ++length) {
        const std::string host = HostOfLength(length);
        ASSERT_EQ(host.size(), length);
        ASSERT_TRUE(IsHailerAddress(host)) << length;
        // The ports change the argument's length: @1@2@3 adds 6 characters, @6667@6668@21 adds 13
        // and @9999@9999@9999 adds 15.
        for (const char* ports : {"R:6667 T:6668 F:21", "R:1 T:2 F:3", "R:9999 T:9999 F:9999"}) {
            const HailConnectPlan plan = PlanHailConnect(From(host, ports), true, true, true);
            if (plan.action == HailConnectAction::StartCopy) {
                // The prefix is put in front because it is part of what the copy parses. Either
                // outcome passes this loop, so the fixed lengths 244 and 200 below make sure that
                // both occur.
                EXPECT_TRUE(SplitHailArgument(std::string(HailArgumentPrefix) + plan.hailArgument))
                    << length << " " << ports;
            } else {
                EXPECT_EQ(plan.action, HailConnectAction::Refuse) << length << " " << ports;
                EXPECT_EQ(plan.refusal, HailTooLongText) << length << " " << ports;
            }
        }
    }
    // The case that was found: 244 characters with ports R:6667 T:6668 F:21.
    const HailConnectPlan plan =
        PlanHailConnect(From(HostOfLength(244), "R:6667 T:6668 F:21"), true, true, true);
    // 244 + 13 makes 257 characters even before the prefix.
    EXPECT_EQ(plan.action, HailConnectAction::Refuse);
    // A refused plan carries no argument, so none can be passed on by mistake.
    EXPECT_TRUE(plan.hailArgument.empty());
    // Short ones still start a copy.
    EXPECT_EQ(PlanHailConnect(From(HostOfLength(200), "R:6667 T:6668 F:21"), true, true, true).action,
              HailConnectAction::StartCopy);
}

}  // namespace
}  // namespace chat
