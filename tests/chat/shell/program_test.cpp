// SPDX-License-Identifier: MIT
// The chat program as a whole process: start-up, command line, settings.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "package_version.h"
#include "platform/process/process.h"
#include "platform/profile/profile_file.h"

// Runs the built chat program as a child process and judges it from outside: by its exit code, its
// two output streams and the files it leaves. The fixture gives a test its own temporary tree with
// work, config and runtime directories, so neither the user's settings nor another test's files
// take part. Run starts the program through Start, asks it to quit over the automation socket
// where a window is expected, and collects the exit code through WaitFor. Tests that must prepare
// the socket path or watch a running program call Start and Stop themselves.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// How a run of the program is to end.
enum class Ending {
    ByItself,   // it is expected to end on its own (XX options, no display)
    WhenAsked,  // it opens its main window and is asked to quit through automation
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vantrel_program_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer of pattern and not
        // a constant.
        root_ = ::mkdtemp(pattern.data());
        fs::create_directories(WorkDir());
        fs::create_directories(root_ / "runtime");
        fs::permissions(root_ / "runtime", fs::perms::owner_all);
        // This process shares the program's switch list.
        ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    }
    void TearDown() override {
        // Done while XDG_RUNTIME_DIR still names this test's directory, so the entry is taken out
        // of the same list that the test filled. It is number 1, the one the tests set.
        switchlist::RemoveEntry(1);
        ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(root_);
    }
    fs::path WorkDir() const { return root_ / "work"; }
    fs::path SocketPath() const { return root_ / "automation"; }

    // Starts vantrel in WorkDir with args and its standard error going to
    // ErrorsPath(); -1 when it could not be started.
    pid_t Start(const std::vector<std::string>& args, bool withDisplay = true,
                const std::map<std::string, std::string>& extraEnv = {}) const {
        // Built in layers, later ones winning: the inherited environment, the fixture's own
        // values, the removal of the display, then extraEnv. A map keeps one value per name, so no
        // variable is handed over twice.
        std::map<std::string, std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            // Split at the first "=", because a value may contain more of them.
            const std::size_t equals = entry.find('=');
            if (equals != std::string::npos) env[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        env["QT_QPA_PLATFORM"] = "offscreen";
        env["XDG_CONFIG_HOME"] = (root_ / "config").string();
        env["XDG_RUNTIME_DIR"] = (root_ / "runtime").string();
        env["AUTOMATION_SOCKET"] = SocketPath().string();
        if (!withDisplay) {
            // QT_QPA_PLATFORM goes too, although it was set just above: with "offscreen" left in
            // place the program would open a window without any display.
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.erase(name);
        }
        for (const auto& [name, value] : extraEnv) {
            // An empty value stands for "not set", so a test can remove a variable but cannot pass
            // an empty one.
            if (value.empty()) {
                env.erase(name);
            } else {
                env[name] = value;
            }
        }
        std::vector<std::string> envStrings;
        for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
        // The pointers are taken in a second loop, after envStrings has its final size; a
        // push_back that reallocates would move the strings and leave earlier pointers dangling.
        std::vector<char*> envp;
        for (std::string& entry : envStrings) envp.push_back(entry.data());
        // posix_spawn finds the end of both lists by a null pointer.
        envp.push_back(nullptr);

        std::vector<std::string> argStrings = {VANTREL_EXECUTABLE};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argStrings) argv.push_back(arg.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Changes the directory in the child alone; the test process stays where it is. This
        // matters because the program puts its default profile into the current directory.
        posix_spawn_file_actions_addchdir_np(&actions, WorkDir().c_str());
        // O_TRUNC empties the file at each start, so Output() and Errors() tell of the latest run
        // and not of earlier ones in the same test.
        posix_spawn_file_actions_addopen(&actions, 1, OutputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, ErrorsPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = -1;
        const int started =
            posix_spawn(&pid, VANTREL_EXECUTABLE, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns an error number instead of setting errno, and pid holds a process
        // only when that number is 0.
        return started == 0 ? pid : -1;
    }

    // Runs vantrel in WorkDir with args; returns its exit code (-1: it had to
    // be killed or died of a signal).
    int Run(const std::vector<std::string>& args, Ending ending, bool withDisplay = true,
            const std::map<std::string, std::string>& extraEnv = {}) const {
        // Clears what an earlier run left at the path, so that a socket found later belongs to
        // this run. A test that puts something there on purpose has to use Start instead.
        fs::remove(SocketPath());
        const pid_t pid = Start(args, withDisplay, extraEnv);
        // Kept apart from -1, so a failed expectation shows whether the program never started or
        // ended badly.
        if (pid < 0) return -2;
        if (ending == Ending::WhenAsked && !AskToQuit(pid)) {
            ::kill(pid, SIGKILL);
            WaitFor(pid, std::chrono::hours(1));
            return -1;
        }
        // For WhenAsked, a true answer from AskToQuit says just that the request was accepted; the
        // program still has to shut down, and its files are complete once it has ended.
        return WaitFor(pid, HangLimit);
    }

    fs::path OutputPath() const { return root_ / "stdout.txt"; }
    std::string Output() const {
        std::ifstream in(OutputPath());
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    fs::path ErrorsPath() const { return root_ / "stderr.txt"; }
    std::string Errors() const {
        std::ifstream in(ErrorsPath());
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // Waits until the program's standard error holds text (false: it ended
    // first or never did).
    bool WaitForError(pid_t pid, const std::string& text) const {
        const auto deadline = std::chrono::steady_clock::now() + HangLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Errors().find(text) != std::string::npos) return true;
            // The program may have written the text after the read above and then ended, so the
            // file is read once more before giving up. A match here also reaps the process.
            if (::waitpid(pid, nullptr, WNOHANG) == pid) return Errors().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // A TEST_F body is a class derived from the fixture and cannot reach its private members,
    // hence this way in.
    bool AskToQuitForTest(pid_t pid) const { return AskToQuit(pid); }
    // SIGKILL cannot be handled, so the program has no chance to save settings or tidy up. Waiting
    // afterwards reaps the process, so nothing writes into the directory when TearDown removes it.
    static void Stop(pid_t pid) {
        ::kill(pid, SIGKILL);
        WaitFor(pid, HangLimit);
    }

    fs::path root_;

private:
    // Limits that only catch a hang (sanitizer builds start slowly).
    static constexpr std::chrono::seconds HangLimit{120};

    // Exit code; kills the process and gives -1 when it does not end in time.
    static int WaitFor(pid_t pid, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        for (;;) {
            // With WNOHANG the call returns 0 while the process runs, which leaves room for the
            // deadline check below.
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            // waitpid fails when the process is no longer a child to wait for, for instance
            // because it was reaped before; an interrupted call is simply tried again.
            if (done < 0 && errno != EINTR) return -3;
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A process ended by a signal has no exit code, so a crash shows up as -1 and cannot pass
        // for 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Connects to the program's automation socket once it serves it and asks
    // it to quit (the main window then is destroyed and saves the settings).
    bool AskToQuit(pid_t pid) const {
        const auto deadline = std::chrono::steady_clock::now() + HangLimit;
        // The program opens its socket at some moment after the start, so a refused connection is
        // normal at first and is tried again every 20 ms with a new descriptor.
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;  // ended before it was asked
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path is a short fixed array; snprintf cuts a longer path to fit and keeps it
            // terminated.
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", SocketPath().c_str());
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                // The code in the request is 0, the exit code that the tests expect after a
                // requested quit.
                const std::string request = "{\"op\":\"quit\",\"code\":0,\"id\":1}\n";
                // Without MSG_NOSIGNAL, a program that closes the connection early would end the
                // whole test process by SIGPIPE; with it, send merely fails and the answer is not
                // awaited.
                const bool sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                                  static_cast<ssize_t>(request.size());
                char answer[256];
                const ssize_t got = sent ? ::recv(fd, answer, sizeof answer, 0) : -1;
                ::close(fd);
                // An empty or failed read and an answer without "ok":true both count as not asked.
                return got > 0 && std::string(answer, static_cast<std::size_t>(got)).find("\"ok\":true") !=
                                      std::string::npos;
            }
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(ProgramTest, StartsWithTheDefaultProfileInTheCurrentDirectory) {
    EXPECT_EQ(Run({}, Ending::WhenAsked), 0);
    const auto profile = profile::ProfileFile::Open((WorkDir() / "VANTREL.INI").string());
    ASSERT_TRUE(profile);
    // The window position is stored as a block of 240 bytes; the tests that write a WINPOS of
    // their own use the same size.
    EXPECT_EQ(profile->QuerySize("Quillet", "WINPOS"), 240u);
}

TEST_F(ProgramTest, HelpAndVersionPrintToStandardOutputAndEndWithoutAWindowOrAProfile) {
    struct Case {
        std::vector<std::string> args;
        std::string printed;
    };
    const std::string version = std::string("vantrel ") + PackageVersion + "\n";
    const std::vector<Case> cases = {
        {{"--help"}, "Usage: vantrel [OPTION]..."},
        {{"-h"}, "Usage: vantrel [OPTION]..."},
        {{"-L", "-M", "--help"}, "Usage: vantrel [OPTION]..."},  // wherever it stands
        {{"--version", "--help"}, "Usage: vantrel [OPTION]..."},
        {{"--version"}, version},
        {{"-L", "--version"}, version},
    };
    for (const Case& c : cases) {
        // Both options have to work without a window system too, so each row runs twice.
        for (const bool withDisplay : {true, false}) {
            const std::string label = c.args.back() + (withDisplay ? " with a display" : " without one");
            EXPECT_EQ(Run(c.args, Ending::ByItself, withDisplay), 0) << label;
            // rfind with position 0 can match just at the start, so this checks the beginning of
            // the output and allows more text after it.
            EXPECT_EQ(Output().rfind(c.printed, 0), 0u) << label << ": " << Output();
            EXPECT_EQ(Errors(), "") << label;
            EXPECT_TRUE(fs::is_empty(WorkDir())) << label;        // no profile, no lists
            EXPECT_FALSE(fs::exists(root_ / "config")) << label;  // no password key
            EXPECT_FALSE(fs::exists(SocketPath())) << label;      // no window to serve
        }
    }
}

TEST_F(ProgramTest, AnXXOptionEndsAtOnceWhenACopyIsListedAndTouchesNoProfile) {
    // Stands in for a running copy: this process writes the entry into the list that the program
    // reads on starting.
    switchlist::SetEntry(1, "Vantrel");
    for (const char* option : {"-XX", "-LXX", "-MXX", "-MCXX"}) {
        EXPECT_EQ(Run({option}, Ending::ByItself), 0) << option;
        EXPECT_FALSE(fs::exists(WorkDir() / "VANTREL.INI")) << option;
    }
    // With another profile name given, that file must not appear either.
    EXPECT_EQ(Run({"-LXX", "-NIOTHER.INI"}, Ending::ByItself), 0);
    EXPECT_FALSE(fs::exists(WorkDir() / "OTHER.INI"));

    switchlist::SetEntry(1, "Vantrel - Listening");  // another title: not a running copy
    // The title has to match as a whole. "Vantrel - Listening" does not, so the program goes on to
    // its window and must be asked to quit.
    EXPECT_EQ(Run({"-XX"}, Ending::WhenAsked), 0);
    EXPECT_TRUE(fs::exists(WorkDir() / "VANTREL.INI"));
}

TEST_F(ProgramTest, TheProfileNameComesFromAValidNIArgument) {
    EXPECT_EQ(Run({"-NIOTHER.INI"}, Ending::WhenAsked), 0);
    EXPECT_TRUE(fs::exists(WorkDir() / "OTHER.INI"));
    // Checked before the second run, which does create this file.
    EXPECT_FALSE(fs::exists(WorkDir() / "VANTREL.INI"));

    // A name in small letters is not accepted; the run goes on with the default profile rather
    // than ending.
    EXPECT_EQ(Run({"-NIlower.ini"}, Ending::WhenAsked), 0);
    EXPECT_FALSE(fs::exists(WorkDir() / "lower.ini"));
    EXPECT_TRUE(fs::exists(WorkDir() / "VANTREL.INI"));
}

TEST_F(ProgramTest, APlainPasswordLeftByAnEarlierVersionIsProtectedOnTheFirstRun) {
    {
        // The inner block ends the life of this profile object before the program opens the same
        // file.
        const auto profile = profile::ProfileFile::Open((WorkDir() / "VANTREL.INI").string());
        ASSERT_TRUE(profile);
        profile->WriteData("Quillet", "WINPOS", std::string(240, '\0'));
        profile->WriteString("Quillet", "MPW", "hunter2-old");
    }
    EXPECT_EQ(Run({}, Ending::WhenAsked), 0);
    std::ifstream in(WorkDir() / "VANTREL.INI");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Looks for part of the password, so that a remnant of the plain text is found as well.
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_NE(text.find("MPW.sealed="), std::string::npos);
    EXPECT_TRUE(fs::exists(root_ / "config" / "vantrel" / "password.key"));
}

TEST_F(ProgramTest, WithoutAWindowSystemTheProgramEndsWithCodeOne) {
    EXPECT_EQ(Run({}, Ending::ByItself, false), 1);
    EXPECT_FALSE(fs::exists(WorkDir() / "VANTREL.INI"));
}

// Reads four bytes with the lowest first: 20 4E 00 00 in hex gives 32 + 78 * 256 = 20000. The step
// through unsigned char keeps bytes from 80 up from spreading their sign into the higher ones. The
// block must hold at least offset + 4 bytes.
std::int32_t WordAt(const std::string& block, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t b = 0; b < 4; ++b)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(block[offset + b])) << (8 * b);
    return static_cast<std::int32_t>(value);
}

TEST_F(ProgramTest, AHugeStoredWindowIsFittedOnTheScreen) {
    std::string block(240, '\0');
    // The counterpart of WordAt, storing the lowest byte first.
    const auto put = [&block](std::size_t offset, std::int32_t word) {
        for (std::size_t b = 0; b < 4; ++b)
            block[offset + b] = static_cast<char>(static_cast<std::uint32_t>(word) >> (8 * b));
    };
    put(0, 2000000000);  // x
    // Adding the height of 20000 gives 2147503000, more than the 2147483647 a signed 32-bit number
    // can hold, so the fitting also has to cope with a lower edge out of range.
    put(4, 2147483000);  // y
    put(8, 20000);       // width
    put(12, 20000);      // height
    {
        const auto profile = profile::ProfileFile::Open((WorkDir() / "VANTREL.INI").string());
        ASSERT_TRUE(profile);
        profile->WriteData("Quillet", "WINPOS", block);
    }
    EXPECT_EQ(Run({}, Ending::WhenAsked), 0);
    const auto stored =
        profile::ProfileFile::Open((WorkDir() / "VANTREL.INI").string())->QueryData("Quillet", "WINPOS");
    // Asserted before the words are read, since the offsets up to 12 need the block to be there in
    // full.
    ASSERT_TRUE(stored && stored->size() == 240);
    const std::int32_t x = WordAt(*stored, 0), y = WordAt(*stored, 4), cx = WordAt(*stored, 8),
                       cy = WordAt(*stored, 12);
    // The offscreen screen is a few thousand pixels at most; its window
    // frames may shift a window by their margins.
    EXPECT_GE(x, -16) << x << " " << y << " " << cx << " " << cy;
    EXPECT_GE(y, -16) << x << " " << y << " " << cx << " " << cy;
    // Moving the window is not enough: a width or height reduced to nothing would satisfy the
    // limits below.
    EXPECT_GT(cx, 0);
    EXPECT_GT(cy, 0);
    EXPECT_LE(x + cx, 10000);
    EXPECT_LE(y + cy, 10000);
}

// An X display nobody serves.
std::string DisplayWithoutServer() {
    for (int n = 90;; ++n) {
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) return ":" + std::to_string(n);
    }
}

TEST_F(ProgramTest, APlatformThatCannotBeOpenedEndsWithTheProgramsOwnMessage) {
    const std::string display = DisplayWithoutServer();
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
    };
    // Runs are made without a display, so the variables in a row are the ones put back. In the
    // second row -platform has to win over QT_QPA_PLATFORM, because "offscreen" would open a
    // window. The last row has neither argument nor variable and must end with the same message.
    const Case cases[] = {
        {{"-platform", "xcb"}, {{"DISPLAY", display}}},
        {{"-platform", "xcb"}, {{"QT_QPA_PLATFORM", "offscreen"}}},
        {{}, {{"QT_QPA_PLATFORM", "xcb"}}},
        {{}, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const std::string label =
            (c.args.empty() ? std::string("no arguments") : c.args[0] + " " + c.args[1]) + ", " +
            std::to_string(c.env.size()) + " variables";
        EXPECT_EQ(Run(c.args, Ending::ByItself, false, c.env), 1) << label;
        EXPECT_NE(Errors().find("vantrel: no window system"), std::string::npos) << label << ": " << Errors();
        EXPECT_FALSE(fs::exists(WorkDir() / "VANTREL.INI")) << label;
    }
}

// Binds and listens at path, and returns a descriptor the caller has to close, or -1. bind creates
// the socket file and fails when something already exists there, so the path must be cleared
// first.
int ListeningSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(ProgramTest, TheAutomationInterfaceStartsOnlyWhereNothingOrAStaleSocketIs) {
    const std::string refused = "the automation interface is not started";
    // A regular file stays as it is; the program runs without the interface.
    std::ofstream(SocketPath()) << "keep me";
    // Start and not Run, because Run would remove the prepared file.
    pid_t pid = Start({});
    ASSERT_GT(pid, 0);
    // Waits for either outcome, the refusal or a socket in place of the file, so that a wrong
    // replacement shows at once and not after the time limit. symlink_status looks at the path
    // itself and does not follow a link.
    const auto refusedOrReplaced = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline && Errors().find(refused) == std::string::npos &&
               !fs::is_socket(fs::symlink_status(SocketPath()))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    refusedOrReplaced();
    // The program keeps running without the interface and cannot be asked to quit, so it is
    // killed.
    Stop(pid);
    EXPECT_NE(Errors().find(refused), std::string::npos) << Errors();
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(SocketPath())));
    std::ifstream in(SocketPath());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "keep me");

    // A socket another program serves stays its own.
    fs::remove(SocketPath());
    const int server = ListeningSocket(SocketPath());
    ASSERT_GE(server, 0);
    pid = Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitForError(pid, refused)) << Errors();
    Stop(pid);
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", SocketPath().c_str());
    // The connection completes as soon as it is in the listening queue, so one thread can connect
    // first and accept afterwards. It succeeds when the path still leads to this test's socket.
    EXPECT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const int accepted = ::accept(server, nullptr, nullptr);
    EXPECT_GE(accepted, 0);
    ::close(accepted);
    ::close(client);

    // Once nobody serves it, it is stale and is replaced.
    ::close(server);
    // Closing the descriptor does not remove the file: a socket stays on disk with nobody behind
    // it, which is the state the next start has to recognize.
    ASSERT_TRUE(fs::is_socket(fs::symlink_status(SocketPath())));
    pid = Start({});
    ASSERT_GT(pid, 0);
    // Succeeds when the program itself serves the path, so an accepted request proves the
    // replacement.
    EXPECT_TRUE(AskToQuitForTest(pid));
    Stop(pid);
}

}  // namespace
