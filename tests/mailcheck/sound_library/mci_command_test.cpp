// SPDX-License-Identifier: MIT
#include "mailcheck/sound_library/mci_command.h"

#include <gtest/gtest.h>

namespace mci {
namespace {

// Checks how one line of command text becomes a Command and which lines are refused. The builder
// below makes the expected value, which is compared as a whole. Its defaults are therefore part of
// the test: a command that names no volume must still come back with 100, and one without a file
// with an empty name.
Command Make(Verb verb, std::string alias, std::string file = {}, int volume = 100, bool shareable = false,
             bool wait = false) {
    Command c;
    c.verb = verb;
    c.alias = std::move(alias);
    c.file = std::move(file);
    c.volume = volume;
    c.shareable = shareable;
    c.wait = wait;
    return c;
}

TEST(ParseCommand, TheCommandsThePlayerSends) {
    // An unquoted file name may hold blanks and runs up to the alias keyword, while a quoted one
    // may even contain that word. In "/tmp/alias alias a" the end of the path is not taken for the
    // keyword. Keywords match in either case.
    const struct {
        const char* text;
        Command command;
    } cases[] = {
        {"open /home/ann/new mail.wav alias courletio shareable wait",
         Make(Verb::Open, "courletio", "/home/ann/new mail.wav", 100, true, true)},
        {"open \"/tmp/x alias y.wav\" alias courletio wait",
         Make(Verb::Open, "courletio", "/tmp/x alias y.wav", 100, false, true)},
        {"open /tmp/alias alias a", Make(Verb::Open, "a", "/tmp/alias")},
        {"set courletio audio volume 100 wait", Make(Verb::SetVolume, "courletio", {}, 100, false, true)},
        {"SET courletio AUDIO VOLUME 0", Make(Verb::SetVolume, "courletio", {}, 0)},
        {"play courletio wait", Make(Verb::Play, "courletio", {}, 100, false, true)},
        {"close courletio wait", Make(Verb::Close, "courletio", {}, 100, false, true)},
        {"close courletio", Make(Verb::Close, "courletio")},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseCommand(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.command) << c.text;
    }
}

TEST(ParseCommand, RefusesAnythingElse) {
    // Refused are lines with a part missing, an unclosed quote, a volume outside 0 to 100 or with
    // characters behind it, and words the verb does not take.
    for (const char* text : {"", "open", "open /tmp/a.wav", "open alias x", "open \"/tmp/a.wav alias x",
                             "set courletio audio volume 101 wait", "set courletio audio volume -1",
                             "set courletio audio volume 5x", "set courletio volume 5", "play", "play x now",
                             "close x shareable", "record x wait", "open /tmp/a.wav alias x loud"}) {
        EXPECT_FALSE(ParseCommand(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace mci
