// SPDX-License-Identifier: MIT
// The chat program as a whole process: start-up, command line, settings.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process/process.h"
#include "platform/profile/profile_file.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vantrel_program_XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        fs::create_directories(WorkDir());
        fs::create_directories(root_ / "runtime");
        // This process shares the program's switch list.
        ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    }
    void TearDown() override {
        switchlist::RemoveEntry(1);
        ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(root_);
    }
    fs::path WorkDir() const { return root_ / "work"; }

    // Runs vantrel in WorkDir with args; returns its exit code (-1: killed).
    int Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& overrides = {},
            bool withDisplay = true) const {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::size_t equals = entry.find('=');
            if (equals != std::string::npos) env[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        env["QT_QPA_PLATFORM"] = "offscreen";
        env["XDG_CONFIG_HOME"] = (root_ / "config").string();
        env["XDG_RUNTIME_DIR"] = (root_ / "runtime").string();
        if (!withDisplay) {
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.erase(name);
        }
        for (const auto& [name, value] : overrides) env[name] = value;
        std::vector<std::string> envStrings;
        for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& entry : envStrings) envp.push_back(entry.data());
        envp.push_back(nullptr);

        std::vector<std::string> argStrings = {VANTREL_EXECUTABLE};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argStrings) argv.push_back(arg.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, WorkDir().c_str());
        pid_t pid = -1;
        const int started = posix_spawn(&pid, VANTREL_EXECUTABLE, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0) return -2;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return -3;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path root_;
};

TEST_F(ProgramTest, StartsWithTheDefaultProfileInTheCurrentDirectory) {
    EXPECT_EQ(Run({}), 0);
    const auto profile = profile::ProfileFile::Open((WorkDir() / "VANTREL.INI").string());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->QuerySize("Quillet", "WINPOS"), 240u);
}

TEST_F(ProgramTest, AnXXOptionEndsAtOnceWhenACopyIsListedAndTouchesNoProfile) {
    switchlist::SetEntry(1, "Vantrel");
    for (const char* option : {"-XX", "-LXX", "-MXX", "-MCXX"}) {
        EXPECT_EQ(Run({option}), 0) << option;
        EXPECT_FALSE(fs::exists(WorkDir() / "VANTREL.INI")) << option;
    }
    EXPECT_EQ(Run({"-LXX", "-NIOTHER.INI"}), 0);
    EXPECT_FALSE(fs::exists(WorkDir() / "OTHER.INI"));

    switchlist::SetEntry(1, "Vantrel - Listening");  // another title: not a running copy
    EXPECT_EQ(Run({"-LXX"}), 0);
    EXPECT_TRUE(fs::exists(WorkDir() / "VANTREL.INI"));
}

TEST_F(ProgramTest, TheProfileNameComesFromAValidNIArgument) {
    EXPECT_EQ(Run({"-NIOTHER.INI"}), 0);
    EXPECT_TRUE(fs::exists(WorkDir() / "OTHER.INI"));
    EXPECT_FALSE(fs::exists(WorkDir() / "VANTREL.INI"));

    EXPECT_EQ(Run({"-NIlower.ini"}), 0);
    EXPECT_FALSE(fs::exists(WorkDir() / "lower.ini"));
    EXPECT_TRUE(fs::exists(WorkDir() / "VANTREL.INI"));
}

TEST_F(ProgramTest, APlainPasswordLeftByAnEarlierVersionIsProtectedOnTheFirstRun) {
    {
        const auto profile = profile::ProfileFile::Open((WorkDir() / "VANTREL.INI").string());
        ASSERT_TRUE(profile);
        profile->WriteData("Quillet", "WINPOS", std::string(240, '\0'));
        profile->WriteString("Quillet", "MPW", "hunter2-old");
    }
    EXPECT_EQ(Run({}), 0);
    std::ifstream in(WorkDir() / "VANTREL.INI");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_NE(text.find("MPW.sealed="), std::string::npos);
    EXPECT_TRUE(fs::exists(root_ / "config" / "vantrel" / "password.key"));
}

TEST_F(ProgramTest, WithoutAWindowSystemTheProgramEndsWithCodeOne) {
    EXPECT_EQ(Run({}, {}, false), 1);
    EXPECT_FALSE(fs::exists(WorkDir() / "VANTREL.INI"));
}

}  // namespace
