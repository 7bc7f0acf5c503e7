// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "mailcheck/check/check_run.h"
#include "mailcheck/check/play_wave.h"
#include "mailcheck/check/programs.h"
#include "mailcheck/shell/checker_window.h"
#include "tests/support/recording_tone_sink.h"

namespace mailcheck {
namespace {

// A multimedia library that answers each command from a script and records it.
struct FakeLibrary {
    std::uint32_t failAt = 0;  // 1-based command that fails; 0 = none
    std::vector<std::string> sent;
    std::uint32_t operator()(const std::string& command) {
        // The command is recorded before the comparison, so sent.size() is already its 1-based
        // number: with failAt 2 the second command fails, and a failAt of 0 matches none.
        sent.push_back(command);
        return sent.size() == failAt ? 263 : 0;
    }
};

TEST(PlayWave, SendsTheFourCommandsAndClosesAfterAFailure) {
    // The file name holds a blank on purpose: it is expected in the command as it stands, without
    // quotes.
    const std::string open = "open /tmp/a b.wav alias courletio shareable wait";
    const std::string volume = "set courletio audio volume 100 wait";
    const std::string play = "play courletio wait";
    const std::string close = "close courletio wait";
    // Each row stops one command further on. When the open fails (failAt 1) there is nothing to
    // close, so one command is sent; when the volume or the play fails, the rest up to the close
    // is skipped but the close is still sent, because the alias is open by then.
    const struct {
        std::uint32_t failAt;
        int result;
        std::vector<std::string> sent;
    } cases[] = {
        {0, 1, {open, volume, play, close}}, {1, 0, {open}},
        {2, 0, {open, volume, close}},       {3, 0, {open, volume, play, close}},
        {4, 1, {open, volume, play, close}},  // a failing close still played
    };
    for (const auto& c : cases) {
        FakeLibrary library{c.failAt, {}};
        // std::ref keeps the commands in this library; if the callee took a copy of the object
        // itself, library.sent would stay empty here.
        EXPECT_EQ(PlayWave(std::ref(library), "/tmp/a b.wav", SoundVolume), c.result) << c.failAt;
        EXPECT_EQ(library.sent, c.sent) << c.failAt;
    }
    // An empty file name gives 0 before the first command is sent.
    FakeLibrary unused;
    EXPECT_EQ(PlayWave(std::ref(unused), "", SoundVolume), 0);
    EXPECT_TRUE(unused.sent.empty());
}

TEST(Tunes, PlayThroughTheToneSink) {
    // The sink is given away to SetSink, so the test holds the recording by a shared pointer and
    // can still read the tones afterwards.
    auto tones = std::make_shared<ToneRecording>();
    sound::SetSink(std::make_unique<RecordingToneSink>(tones));
    PlayTune(MailTune);
    EXPECT_EQ(tones->Played(), (std::vector<RecordedTone>{
                                   {900, 50}, {1200, 50}, {1500, 50}, {900, 50}, {1200, 50}, {1500, 50}}));
    // Without this the second comparison would also see the six tones of the mail tune.
    tones->Clear();
    PlayTune(HailTune);
    EXPECT_EQ(tones->Played(),
              (std::vector<RecordedTone>{{1200, 50}, {1800, 100}, {2000, 200}, {1800, 150}, {1200, 50}}));
}

TEST(ChatProgramPath, OneSlashBeforeTheName) {
    EXPECT_EQ(ChatProgramPath("/opt/chat", "/usr/bin"), "/opt/chat/vantrel");
    EXPECT_EQ(ChatProgramPath("/opt/chat/", "/usr/bin"), "/opt/chat/vantrel");
    const std::string ownFolder = ::testing::TempDir() + "with-chat-program";
    std::filesystem::create_directories(ownFolder);
    const std::string beside = ownFolder + "/vantrel";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its permissions change.
    std::ofstream(beside) << "#!/bin/true\n";
    std::filesystem::permissions(beside, std::filesystem::perms::owner_all);
    // With no chat folder set, a program lying in the folder given second wins; if there is none,
    // the bare name is returned.
    EXPECT_EQ(ChatProgramPath("", ownFolder), beside);
    EXPECT_EQ(ChatProgramPath("", "/nonexistent-folder"), "vantrel");  // found on PATH
    EXPECT_EQ(ChatProgramPath("/", "/usr/bin"), "/vantrel");
}

TEST(MailProgramFolder, Table) {
    EXPECT_EQ(MailProgramFolder("/usr/bin/mutt"), "/usr/bin");
    // A program directly under the root has the folder "/", while a name without a slash has none
    // and gives an empty string.
    EXPECT_EQ(MailProgramFolder("/mutt"), "/");
    EXPECT_EQ(MailProgramFolder("mutt"), "");
    EXPECT_EQ(CheckMailProgram(""), MailProgramCheck::NotSet);
    EXPECT_EQ(CheckMailProgram("/no/such/program"), MailProgramCheck::NotFound);
    EXPECT_EQ(CheckMailProgram("/bin/sh"), MailProgramCheck::Start);
}

// The mail program and the chat program named by paths relative to the
// current folder start in their own folders, and the file that runs is the
// one the path names from here (not the same path taken again from there).
TEST(StartedPrograms, ARelativePathRunsTheProgramItNamesFromHere) {
    namespace fs = std::filesystem;
    // The process id keeps runs at the same time apart, and the removal below clears what an
    // earlier run with the same id may have left.
    const fs::path dir = fs::path(::testing::TempDir()) / ("relative-programs-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const auto script = [](const fs::path& path, const std::string& body) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    };
    // The marker is a relative name, so it lands in whatever folder the script was started in. The
    // -P option resolves symbolic links, to match the canonical path it is compared with below.
    script(dir / "mail/prog.sh", "pwd -P > mail-ran");
    // A decoy: changing to the folder "mail" first and then taking "mail/prog.sh" from there would
    // run this script instead. The chat folder has one too.
    script(dir / "mail/mail/prog.sh", "touch wrong-mail-ran");
    script(dir / "chat/vantrel", "pwd -P > chat-ran");
    script(dir / "chat/chat/vantrel", "touch wrong-chat-ran");
    // The current folder belongs to the whole process, so it is kept here and put back before the
    // results are checked.
    const fs::path kept = fs::current_path();
    fs::current_path(dir);
    CheckerSettings s;
    s.MailProgram = "mail/prog.sh";
    s.ChatFolder = "chat";
    std::vector<std::string> warnings;
    StartMailProgram(s, [&](const std::string& text) { warnings.push_back(text); });
    const bool chatStarted = StartChatProgramForHail(s);
    fs::current_path(kept);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(chatStarted);
    // Each ran in its own folder: the file it wrote names that folder.
    for (const auto& [marker, folder] :
         {std::pair{dir / "mail/mail-ran", dir / "mail"}, std::pair{dir / "chat/chat-ran", dir / "chat"}}) {
        std::string written;
        // The scripts run on their own, so this waits up to 6000 times 10 ms, one minute, for each
        // marker. The shell creates the file before pwd writes to it, so an empty line means "not
        // yet" just as a missing file does.
        for (int i = 0; i < 6000 && written.empty(); ++i) {
            std::ifstream in(marker);
            std::getline(in, written);
            if (written.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(written, fs::canonical(folder).string()) << marker;
    }
    EXPECT_FALSE(fs::exists(dir / "mail/wrong-mail-ran"));
    EXPECT_FALSE(fs::exists(dir / "chat/wrong-chat-ran"));
    fs::remove_all(dir);
}

TEST(IsChatProgramRunning, ByTitleOrByExecutable) {
    using E = switchlist::Entry;
    // Feeds a made-up window list and executable name to the check. The default executable is not
    // the chat program's, so in rows that leave it out only the title can match.
    const auto running = [](std::vector<E> entries, std::string executable = "courlet") {
        return IsChatProgramRunning([entries] { return entries; },
                                    [executable](pid_t) { return executable; });
    };
    EXPECT_TRUE(running({{10, 1, "Vantrel"}}));
    // Text may follow the program's name after blanks, but a longer word such as "Vantrels"
    // further down does not count.
    EXPECT_TRUE(running({{10, 1, "Vantrel     Connected to Bob at 10.0.0.2"}}));
    EXPECT_TRUE(running({{10, 1, "Hail successfully sent to : Bob"}}, "vantrel"));  // a notice in its title
    EXPECT_FALSE(running({{10, 1, "Courlet"}}));
    EXPECT_FALSE(running({{10, 1, "Vantrels"}}));
    EXPECT_FALSE(running({{10, 0, "Vantrel"}}, "vantrel"));  // no window
    EXPECT_FALSE(running({}));
}

TEST(AutocheckPauseSeconds, StaysInItsRange) {
    // Values below 15 are raised to 15, zero and negative ones included, and those above 100000
    // are lowered to it; 60 lies between and is kept.
    EXPECT_EQ(AutocheckPauseSeconds(0), 15);
    EXPECT_EQ(AutocheckPauseSeconds(-5), 15);
    EXPECT_EQ(AutocheckPauseSeconds(60), 60);
    EXPECT_EQ(AutocheckPauseSeconds(2000000), 100000);
}

TEST(PauseFor, AStopEndsItAtOnce) {
    std::stop_source stop;
    // The stop is requested before the pause begins, so the long wait on the real clock must
    // return false without running its course. The second call has a token that nobody stops, so
    // its short pause runs out and gives true.
    stop.request_stop();
    EXPECT_FALSE(PauseFor(TheSystemClock(), stop.get_token(), 60000));
    EXPECT_TRUE(PauseFor(TheSystemClock(), std::stop_source().get_token(), 1));
}

}  // namespace
}  // namespace mailcheck
