// SPDX-License-Identifier: MIT
// The notification methods after a check, and the mail program started on
// notification or from the menu.

#include "mailcheck/check/notify_user.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "mailcheck/check/programs.h"
#include "mailcheck/state/checker_flags.h"
#include "tests/support/fake_clock.h"

namespace mailcheck {
namespace {

using Calls = std::vector<std::string>;

// Collects what NotifyUser does as readable strings, in order, with a fake clock in place of real
// waiting.
struct Recorder {
    testsupport::FakeClock clock;
    bool suspended = false;
    Calls calls;
    // The functions capture this and the clock is passed by address, so the Recorder must outlive
    // the effects and must not be moved or copied while they are in use.
    NotifyEffects Effects() {
        NotifyEffects fx;
        fx.clock = &clock;
        fx.playTune = [this](const std::vector<Note>& tune) {
            calls.push_back(tune == MailTune ? "mail tune" : "other tune");
        };
        fx.flashColor = [this](int c) { calls.push_back("flash " + std::to_string(c)); };
        fx.setStatusColor = [this](int c) { calls.push_back("color " + std::to_string(c)); };
        fx.popupSuspended = [this] { return suspended; };
        fx.runPopup = [this](const std::string& status, std::stop_token) {
            // FloatAllowed is read while the popup runs. The popup row expects no " floating", so
            // the flag has to be 0 at that moment, and the check after each case wants it back at
            // 1.
            calls.push_back("popup " + status + (FloatAllowed != 0 ? " floating" : ""));
        };
        fx.playWave = [this](const std::string& file) { calls.push_back("wave " + file); };
        return fx;
    }
};

TEST(NotifyUser, EachMethod) {
    Calls flash;
    // One round is a flash followed by the return to the status color, and the flash row expects
    // FlashCount such rounds.
    for (int i = 0; i < FlashCount; ++i) flash.insert(flash.end(), {"flash -2", "color 5"});
    // A row that leaves out ms expects no pause at all. The flash row pauses after both steps of
    // each round, hence 2 * FlashCount * FlashHalfMs.
    const struct {
        const char* name;
        int method;
        bool hailBeeped = false;
        bool suspended = false;
        bool audio = true;
        std::string wave = "/tmp/new mail.wav";
        Calls calls;
        long long ms = 0;
    } cases[] = {
        {"none is silent", NotifyNone, false, false, true, "", {}},
        {"beep", NotifyBeep, false, false, true, "", {"mail tune"}},
        {"beep after the hail tune", NotifyBeep, true, false, true, "", {}},
        {"flash: white and cyan six times", NotifyFlash, false, false, true, "", flash,
         2 * FlashCount * FlashHalfMs},
        {"popup, not floating above it", PopupDialog, false, false, true, "", {"popup CL : 3 message(s)"}},
        {"popup suspended", PopupDialog, false, true, true, "", {}},
        {"sound file", PlayWaveFile, false, false, true, "/tmp/new mail.wav", {"wave /tmp/new mail.wav"}},
        {"sound file without the library: silent and harmless",
         PlayWaveFile,
         false,
         false,
         false,
         "/tmp/new mail.wav",
         {}},
        {"no sound file set", PlayWaveFile, false, false, true, "", {}},
    };
    for (const auto& c : cases) {
        Recorder rec;
        rec.suspended = c.suspended;
        CheckerSettings s;
        s.NotifyMethod = c.method;
        // Detection, the beep action and HailFound must agree for a hail to count as already
        // beeped; only then is the mail tune left out.
        s.HailDetection = c.hailBeeped;
        s.HailAction = BeepOnHail;
        s.WaveFile = c.wave;
        HailFound = c.hailBeeped;
        AudioAvailable = c.audio;
        NotifyUser(s, "CL : 3 message(s)", {}, rec.Effects());
        EXPECT_EQ(rec.calls, c.calls) << c.name;
        EXPECT_EQ(rec.clock.Now().count(), c.ms) << c.name;
        EXPECT_EQ(FloatAllowed.load(), 1) << c.name;
    }
    // These two flags are global and outlive the test, so they are cleared lest later tests
    // inherit the values of the last row.
    HailFound = 0;
    AudioAvailable = 0;
}

TEST(NotifyUser, AStopEndsAFlashAtOnce) {
    Recorder rec;
    std::stop_source stop;
    // The stop comes during the first pause, in the middle of a round, so the flash is recorded
    // but the color step after it is not.
    rec.clock.onPause = [&](Clock::Duration) { stop.request_stop(); };
    CheckerSettings s;
    s.NotifyMethod = NotifyFlash;
    NotifyUser(s, "x", stop.get_token(), rec.Effects());
    EXPECT_EQ(rec.calls, (Calls{"flash -2"}));
}

// The mail program: started with its arguments as words (never through a
// shell) in its own folder; a missing one explains why nothing starts.
TEST(MailProgram, StartsWithItsArgumentsInItsFolderOrExplains) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("mailer-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "bin");
    const std::filesystem::path record = folder / "record.txt";
    const std::filesystem::path program = folder / "bin" / "mailer";
    // The script writes to a .part file and renames it when done, so the record appears whole and
    // the wait below cannot read half of it.
    std::ofstream(program) << "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > '"
                           << record.string() << ".part' && mv '" << record.string() << ".part' '"
                           << record.string() << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    std::vector<std::string> warnings;
    const auto warn = [&](const std::string& text) { warnings.push_back(text); };

    CheckerSettings s;
    s.MailProgram = program.string();
    // The quotes join two words into one argument. A shell would expand $HOME and split at the
    // semicolon; here the text must arrive unchanged as a single word.
    s.MailProgramArgs = "-x \"two words\" $HOME;true";
    StartMailProgram(s, warn);
    // Waits up to 500 times 10 ms, five seconds, because the program runs on its own after
    // StartMailProgram returns.
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    const std::string recorded((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(recorded, (folder / "bin").string() + "\n[-x]\n[two words]\n[$HOME;true]\n");
    EXPECT_TRUE(warnings.empty());

    // A path that leads nowhere and an empty setting get different warnings. The list was still
    // empty before these two calls, so the comparison also proves that each call warns once.
    s.MailProgram = (folder / "no-such-program").string();
    StartMailProgram(s, warn);
    s.MailProgram.clear();
    StartMailProgram(s, warn);
    EXPECT_EQ(warnings, (std::vector<std::string>{std::string(BadMailProgramWarning),
                                                  std::string(NoMailProgramWarning)}));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mailcheck
