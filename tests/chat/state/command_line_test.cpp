// SPDX-License-Identifier: MIT
#include "chat/state/command_line.h"

#include <gtest/gtest.h>

#include "chat/state/settings.h"

namespace chat {
namespace {

// Builds the expected result of one command line.
struct Expect {
    // Starts as a default CommandLine, so a row states only what differs from that, and a bare
    // Expect() demands that the arguments changed nothing.
    CommandLine result;
    // Each setter assigns, then yields *this through the comma operator, so calls chain on a
    // temporary, as in Expect().Exit().Listen(). The chain ends in a reference, from which the
    // table row copies its Expect before the temporary dies.
    Expect& Listen() { return result.options.ListenAtStart = true, *this; }
    Expect& Monitor() { return result.options.MonitorAtStart = true, *this; }
    Expect& ManualConnect() { return result.options.ManualConnectAtStart = true, *this; }
    Expect& Hailer() { return result.options.ConnectToHailer = true, *this; }
    Expect& DialUp() { return result.options.ForceDialUpAddress = true, *this; }
    Expect& Network() { return result.options.ForceNetworkAddress = true, *this; }
    Expect& Exit() { return result.exitIfRunning = true, *this; }
    Expect& Profile(std::string name) { return result.profileName = std::move(name), *this; }
    // Leaves ConnectToHailer alone, because a damaged "-HN" argument sets that option without
    // giving any fields; such rows use Hailer() by itself.
    Expect& Hail(HailFields fields) { return result.hail = std::move(fields), *this; }
};

// Names the failing row in a message. Arguments are cut to 40 characters so that the names of over
// 1000 characters stay readable there.
std::string Describe(const std::vector<std::string>& args) {
    std::string text = "{";
    for (const std::string& arg : args) text += " \"" + arg.substr(0, 40) + "\"";
    return text + " }";
}

TEST(ParseCommandLine, TurnsArgumentsIntoOptions) {
    // The limit counts the name without its "-NI": this one is taken whole, and the row that puts
    // one more "n" in front is refused.
    const std::string longestName = std::string(1019, 'n') + ".INI";  // 1023 characters
    struct Case {
        std::vector<std::string> args;
        Expect expect;
    };
    // Rules the rows fix: "-LXX" and "-MCXX" keep their full meaning among several arguments only
    // in first place, while "-XX", "-LRN", "-LNN" and "-HN" count only alone. A "-NI" argument
    // ends the reading, so "-L", "-NIp.INI", "-M" gives no Monitor. A repeated argument voids the
    // whole line.
    const Case cases[] = {
        {{}, Expect()},
        // One argument.
        {{"-L"}, Expect().Listen()},
        {{"-M"}, Expect().Monitor()},
        {{"-MC"}, Expect().ManualConnect()},
        {{"-l"}, Expect()},
        {{"-mc"}, Expect()},
        {{"-L "}, Expect()},
        {{"-LX"}, Expect()},
        {{"-XX"}, Expect().Exit()},
        {{"-xx"}, Expect()},
        {{"-LXX"}, Expect().Exit().Listen()},
        {{"-MXX"}, Expect().Exit().Monitor()},
        {{"-MCXX"}, Expect().Exit().ManualConnect()},
        {{"-LRN"}, Expect().DialUp().Listen()},
        {{"-LR"}, Expect().DialUp().Listen()},
        {{"-LRanything"}, Expect().DialUp().Listen()},
        {{"-LNN"}, Expect().Network().Listen()},
        {{"-LN"}, Expect().Network().Listen()},
        {{"-lnn"}, Expect()},
        {{"-HN10.0.0.2@6667@6668@21"}, Expect().Hailer().Hail({"10.0.0.2", "6667", "6668", "21"})},
        {{"-HN10.0.0.2@6667@6668"}, Expect().Hailer()},
        {{"-HN"}, Expect().Hailer()},
        {{"-HN127.0.0.1@99999@0@70000"}, Expect().Hailer()},  // ports out of range: damaged
        {{"-NIOTHER.INI"}, Expect().Profile("OTHER.INI")},
        {{"-NI/home/ann/chat/work.INI"}, Expect().Profile("/home/ann/chat/work.INI")},
        {{"-NIx.INI"}, Expect().Profile("x.INI")},
        {{"-NI.INI"}, Expect()},       // shorter than 8 characters
        {{"-NIother.ini"}, Expect()},  // ".INI" in lower case
        {{"-NIother.INI "}, Expect()},
        {{"-NIOTHER"}, Expect()},
        {{"-NI" + longestName}, Expect().Profile(longestName)},
        {{"-NIn" + longestName}, Expect()},  // 1024 characters
        {{"VANTREL.INI"}, Expect()},
        // Two or three arguments, all different.
        {{"-L", "-M"}, Expect().Listen().Monitor()},
        {{"-M", "-MC"}, Expect().Monitor().ManualConnect()},
        {{"-L", "-M", "-MC"}, Expect().Listen().Monitor().ManualConnect()},
        {{"-L", "-L"}, Expect()},
        {{"-L", "-M", "-L"}, Expect()},
        {{"-NIp.INI", "-L"}, Expect().Profile("p.INI")},
        {{"-NIbad", "-L"}, Expect()},
        {{"-L", "-NIp.INI"}, Expect().Listen().Profile("p.INI")},
        {{"-L", "-NIp.INI", "-M"}, Expect().Listen().Profile("p.INI")},
        {{"-L", "-M", "-NIp.INI"}, Expect().Listen().Monitor().Profile("p.INI")},
        {{"-LXX", "-M"}, Expect().Exit().Listen().Monitor()},
        {{"-MCXX", "-L", "-NIp.INI"}, Expect().Exit().ManualConnect().Listen().Profile("p.INI")},
        {{"-M", "-LXX"}, Expect().Monitor()},
        {{"-XX", "-L"}, Expect().Listen()},
        {{"-HN10.0.0.2@1@2@3", "-L"}, Expect().Listen()},
        {{"-LRN", "-M"}, Expect().Monitor()},
        {{"-LNN", "-L"}, Expect().Listen()},
        {{"-x", "-y"}, Expect()},
        // Four or more: all ignored.
        {{"-L", "-M", "-MC", "-NIp.INI"}, Expect()},
        {{"-L", "-M", "-MC", "-LXX", "-MXX"}, Expect()},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseCommandLine(c.args), c.expect.result) << Describe(c.args);
}

// The four command lines run in order over the same global settings, and each step checks what the
// one before left behind.
TEST(ApplyCommandLine, RecordsOptionsProfileNameAndHailFields) {
    ProfileFileName.Set(DefaultProfileFileName);
    // HailArgument and HailArgAddress share one buffer, so this text is what HailArgAddress must
    // still hold after the refused argument below.
    HailArgument.Set("stored.example.org");
    HailArgReceivePort.Set("1");

    // One "@" instead of three: the option to connect is still set, but the fields are refused and
    // HailArgValid becomes 0.
    ApplyCommandLine(ParseCommandLine({"-HN10.0.0.2@6667"}));
    EXPECT_TRUE(CurrentStartupOptions().ConnectToHailer);
    EXPECT_EQ(HailArgValid, 0);
    EXPECT_EQ(HailArgAddress.Get(), "stored.example.org");  // not replaced by empty fields
    EXPECT_EQ(HailArgReceivePort.Get(), "1");
    EXPECT_EQ(ProfileFileName.Get(), "VANTREL.INI");

    ApplyCommandLine(ParseCommandLine({"-HN10.0.0.2@6667@6668@21"}));
    EXPECT_EQ(HailArgValid, 1);
    EXPECT_EQ(HailArgAddress.Get(), "10.0.0.2");
    EXPECT_EQ(HailArgReceivePort.Get(), "6667");
    EXPECT_EQ(HailArgTransmitPort.Get(), "6668");
    EXPECT_EQ(HailArgFilePort.Get(), "21");

    // The options are replaced as a whole, not merged: ConnectToHailer from the previous step must
    // be gone.
    ApplyCommandLine(ParseCommandLine({"-L", "-NIwork.INI"}));
    EXPECT_EQ(CurrentStartupOptions(), (StartupOptions{.ListenAtStart = true}));
    EXPECT_EQ(ProfileFileName.Get(), "work.INI");

    // An empty command line clears the options too.
    ApplyCommandLine(ParseCommandLine({}));
    EXPECT_EQ(CurrentStartupOptions(), StartupOptions{});
    // The name is global and would otherwise carry over into later tests of the same process.
    ProfileFileName.Set(DefaultProfileFileName);
}

}  // namespace
}  // namespace chat
