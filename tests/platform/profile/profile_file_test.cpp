// SPDX-License-Identifier: MIT
#include "platform/profile/profile_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>

// Exercises ProfileFile against real files in a temporary folder: opening, reading and writing
// values, permissions, failed saves, leftovers, locking and concurrent writers. Tests change a
// profile and then check both what it answers and what lies on disk, meaning the bytes, the
// permission bits and the directory entries. Where a second process is needed, a test forks a
// child or spawns the writer program, and the child reports back through its exit code.
// Process-wide settings such as the working directory and the umask are put back before the first
// assertion that could leave the test early.
extern char** environ;

namespace profile {
namespace {

namespace fs = std::filesystem;

// The framework builds a new fixture for each test, so each one starts in an empty folder and file
// names can repeat between tests. The folder and its contents go when dir_ is destroyed.
class ProfileFileTest : public ::testing::Test {
protected:
    // Only joins the name to the folder; nothing is created or checked, so it also serves for
    // paths that must not exist.
    std::string PathOf(const char* name) const {
        return dir_.filePath(QString::fromLatin1(name)).toStdString();
    }
    // Reads the bytes unchanged, zeros included. A file that cannot be opened gives an empty
    // string.
    static std::string FileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    QTemporaryDir dir_;
};

TEST_F(ProfileFileTest, ABareNameIsCreatedInTheCurrentDirectory) {
    const fs::path before = fs::current_path();
    fs::current_path(dir_.path().toStdString());
    const auto profile = ProfileFile::Open("VANTREL.INI");
    fs::current_path(before);  // the profile keeps the folder it was opened in

    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->Path(), PathOf("VANTREL.INI"));
    EXPECT_TRUE(fs::is_regular_file(PathOf("VANTREL.INI")));
    EXPECT_EQ(fs::file_size(PathOf("VANTREL.INI")), 0u);
    EXPECT_TRUE(profile->WriteString("Quillet", "NICKNAME", "Ann"));
    // A second profile opened by its full path must see the value, which shows that the write made
    // after leaving the folder still landed there.
    EXPECT_EQ(ProfileFile::Open(PathOf("VANTREL.INI"))->QueryString("Quillet", "NICKNAME", "", 260), "Ann");
}

TEST_F(ProfileFileTest, NamesThatCannotBeAProfileGiveNoProfile) {
    EXPECT_FALSE(ProfileFile::Open(""));
    EXPECT_FALSE(ProfileFile::Open(dir_.path().toStdString()));             // a directory
    EXPECT_FALSE(ProfileFile::Open(PathOf("missing-folder/VANTREL.INI")));  // cannot be created
    // A failed open must not create the parent folder as a side effect.
    EXPECT_FALSE(fs::exists(PathOf("missing-folder")));
}

TEST_F(ProfileFileTest, ValuesAreWrittenReadAndDeleted) {
    const auto profile = ProfileFile::Open(PathOf("p.ini"));
    ASSERT_TRUE(profile);
    // The length is given because the block contains zero bytes; without it the string would end
    // after the first byte.
    const std::string block("\x32\0\0\0\xff\xff\xff\xff", 8);
    EXPECT_TRUE(profile->WriteData("Quillet", "WINPOS", block));
    EXPECT_TRUE(profile->WriteString("Quillet", "MPW", "secret"));
    EXPECT_EQ(profile->QueryData("Quillet", "WINPOS"), block);
    EXPECT_EQ(profile->QuerySize("Quillet", "WINPOS"), 8u);
    EXPECT_EQ(profile->QueryString("Quillet", "MPW", "", 260), "secret");

    EXPECT_TRUE(profile->DeleteKey("Quillet", "MPW"));
    // The key is already gone, so a second delete reports false.
    EXPECT_FALSE(profile->DeleteKey("Quillet", "MPW"));
    EXPECT_FALSE(profile->QueryData("Quillet", "MPW").has_value());
    // A deleted value must leave the file itself, not just stop being answered by queries.
    EXPECT_EQ(FileText(profile->Path()).find("secret"), std::string::npos);
    EXPECT_FALSE(profile->WriteString("Quillet", "a/b", "x"));
}

TEST_F(ProfileFileTest, ASaveKeepsTheFilesPermissions) {
    const auto profile = ProfileFile::Open(PathOf("private.ini"));
    ASSERT_TRUE(profile);
    fs::permissions(profile->Path(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(profile->WriteString("Quillet", "NICKNAME", "Ann"));
    EXPECT_EQ(fs::status(profile->Path()).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ProfileFileTest, AFileTooLargeToBeAProfileIsNeitherReadNorOverwritten) {
    const std::string path = PathOf("huge.ini");
    {
        std::ofstream out(path, std::ios::binary);
        // A valid section and key (14 bytes) come first, followed by 17 MiB of semicolons. The
        // enclosing block closes the stream, so the whole file is on disk before Open looks at it.
        out << "[Quillet]\nk=v\n" << std::string(17 * 1024 * 1024, ';');
    }
    EXPECT_FALSE(ProfileFile::Open(path));
    const auto size = fs::file_size(path);
    // Opened while it was small, grown since: writes fail and leave it alone.
    const std::string small = PathOf("grown.ini");
    const auto profile = ProfileFile::Open(small);
    ASSERT_TRUE(profile);
    fs::copy_file(path, small, fs::copy_options::overwrite_existing);
    EXPECT_FALSE(profile->WriteString("Quillet", "k", "w"));
    // An unchanged size shows that the refused write neither truncated the file nor replaced it
    // with a small one.
    EXPECT_EQ(fs::file_size(small), size);
}

// Waits for the child, retrying when a signal interrupts the wait. A failed wait or a child killed
// by a signal gives -1, which no normal exit code can equal.
int ExitCodeOf(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ProfileFileTest, TheProfileIsCreatedAndSavedPrivateWhateverTheUmask) {
    // With a umask of 0 the file gets exactly the mode it was created with; a usual umask such as
    // 022 would hide overly wide bits by turning 0666 into 0644.
    const mode_t old = ::umask(0);
    const auto profile = ProfileFile::Open(PathOf("new.ini"));
    ::umask(old);
    ASSERT_TRUE(profile);
    EXPECT_EQ(fs::status(profile->Path()).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);

    // A profile that others could read (made by an earlier version) is
    // private again after its next save.
    fs::permissions(profile->Path(), fs::perms::all);
    ::umask(0);
    // The result is kept for later so that the umask is restored before the assertion can return.
    const bool saved = profile->WriteString("Quillet", "NICKNAME", "Ann");
    ::umask(old);
    ASSERT_TRUE(saved);
    EXPECT_EQ(fs::status(profile->Path()).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ProfileFileTest, NewContentsLeftByASaveThatNeverFinishedAreRemovedAtOpen) {
    const std::string path = PathOf("VANTREL.INI");
    // The first two names have six characters after ".save-" and must go. The third has seven, the
    // fourth another suffix and the fifth belongs to another profile, so these three must stay.
    for (const char* name : {"VANTREL.INI.save-a1B2c3", "VANTREL.INI.save-zzzzzz", "VANTREL.INI.save-long123",
                             "VANTREL.INI.bak", "OTHER.INI.save-a1B2c3"}) {
        std::ofstream(PathOf(name)) << "[Quillet]\nMPW.sealed=@ByteArray(secret)\n";
    }
    // The profile is dropped at once: opening alone has to do the cleaning, without any save.
    ASSERT_TRUE(ProfileFile::Open(path));
    EXPECT_FALSE(fs::exists(PathOf("VANTREL.INI.save-a1B2c3")));
    EXPECT_FALSE(fs::exists(PathOf("VANTREL.INI.save-zzzzzz")));
    // Names a save never uses stay.
    EXPECT_TRUE(fs::exists(PathOf("VANTREL.INI.save-long123")));
    EXPECT_TRUE(fs::exists(PathOf("VANTREL.INI.bak")));
    EXPECT_TRUE(fs::exists(PathOf("OTHER.INI.save-a1B2c3")));
}

// Runs body in a child process that has a mount namespace of its own, with a
// 64 KiB tmpfs mounted on folder; the child's exit code is the result (77:
// the namespace or the mount is not possible here).
int InSmallFileSystem(const std::string& folder, const std::function<int()>& body) {
    // The body runs on a copy of this process's memory, so a failed assertion in there would not
    // reach the parent; that is why it returns a code.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The order matters: first a separate namespace, then private propagation for the whole
        // tree, then the mount. Without the private step the tmpfs could show up outside the child
        // where "/" is shared. _exit skips the exit handlers and stream buffers copied from the
        // parent.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
            ::_exit(77);
        }
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ProfileFileTest, ASaveOnAFullDiskFailsAndLeavesTheProfileAsItWas) {
    const std::string folder = PathOf("small");
    fs::create_directory(folder);
    const int result = InSmallFileSystem(folder, [&] {
        const std::string path = folder + "/VANTREL.INI";
        const auto profile = ProfileFile::Open(path);
        // Codes 10 to 15 each name the step that failed.
        if (!profile || !profile->WriteString("Quillet", "MAILSERVER", "pop.example.org")) return 10;
        const std::string before = FileText(path);
        // Fill the file system up.
        const std::string filler = folder + "/filler";
        {
            std::ofstream out(filler, std::ios::binary);
            const std::string block(4096, 'f');
            // The flush makes a full disk show up at the block that no longer fits, instead of
            // leaving the data in the stream's buffer. At 4096 bytes a block, 64 KiB ends this
            // after 16 blocks at most.
            while (out.write(block.data(), block.size()) && out.flush()) {
            }
        }
        if (profile->WriteString("Quillet", "NICKNAME", "Ann")) return 11;
        if (FileText(path) != before) return 12;
        // The two entries are the profile and the filler; a third would be new contents abandoned
        // by the failed save.
        if (std::distance(fs::directory_iterator(folder), fs::directory_iterator()) != 2) return 13;
        // Room again: the next save goes through.
        fs::remove(filler);
        if (!profile->WriteString("Quillet", "NICKNAME", "Ann")) return 14;
        // The key written before the disk filled up must still be there after the later save.
        return profile->QueryString("Quillet", "MAILSERVER", "", 260) == "pop.example.org" ? 0 : 15;
    });
    if (result == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(result, 0);
}

TEST_F(ProfileFileTest, ALockKeptByAnotherProcessIsWaitedForABoundedTimeOnly) {
    const std::string path = PathOf("locked.ini");
    const auto profile = ProfileFile::Open(path);
    ASSERT_TRUE(profile);
    ASSERT_TRUE(profile->WriteString("Quillet", "NICKNAME", "Ann"));

    // The child reports over the first pipe that it has the lock; the parent ends the hold by
    // closing its end of the second.
    int locked[2];
    int release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Keeps the lock until told, or for at most a minute.
        ::close(release[1]);
        const int fd = ::open(path.c_str(), O_RDONLY);
        // A flock lock belongs to the open file description, so the child opens the file itself,
        // after the fork, to hold a lock separate from the parent's.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        (void)!::write(locked[1], "L", 1);
        // The wait ends when the parent closes its write end. That works only because the child
        // has closed its own copy of that end; otherwise the pipe would never hang up.
        pollfd wait{release[0], POLLIN, 0};
        ::poll(&wait, 1, 60000);
        ::_exit(0);
    }
    ::close(locked[1]);
    ::close(release[0]);
    char byte = 0;
    // Blocks until the lock is held. If the child exits early, the read returns 0 and the test
    // fails instead of hanging, as the parent's copy of the write end is closed.
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);

    // The write has to give up by itself while the holder is still alive, and the old value must
    // stay readable meanwhile.
    EXPECT_FALSE(profile->WriteString("Quillet", "NICKNAME", "Bob"));
    EXPECT_EQ(profile->QueryString("Quillet", "NICKNAME", "", 260), "Ann");

    ::close(release[1]);
    // Once the holder has been reaped its descriptor is closed and the lock gone, so the next
    // write can succeed.
    EXPECT_EQ(ExitCodeOf(holder), 0);
    EXPECT_TRUE(profile->WriteString("Quillet", "NICKNAME", "Bob"));
    EXPECT_EQ(profile->QueryString("Quillet", "NICKNAME", "", 260), "Bob");
    ::close(locked[0]);
}

// Starts the writer program without waiting for it and returns its process id, or -1 if it could
// not be started. The caller has to collect it with ExitCodeOf.
pid_t StartWriter(const std::string& file, const std::string& tag, int count) {
    std::vector<std::string> args = {PROFILE_WRITER, file, tag, std::to_string(count)};
    std::vector<char*> argv;
    // The pointers refer into args, so that vector must be complete before this loop and must not
    // change until the spawn returns.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, PROFILE_WRITER, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

TEST_F(ProfileFileTest, TwoProcessesWritingAtOnceLoseNoWriteAndLeaveNoHalfFile) {
    const std::string path = PathOf("shared.ini");
    const auto profile = ProfileFile::Open(path);
    ASSERT_TRUE(profile);
    ASSERT_TRUE(profile->WriteString("Quillet", "SENTINEL", "present"));

    constexpr int Count = 150;
    const pid_t first = StartWriter(path, "one", Count);
    const pid_t second = StartWriter(path, "two", Count);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);

    // Meanwhile this process reads, and changes a key of its own: every read
    // sees a whole file.
    int reads = 0;
    for (int n = 0; n < 100; ++n, ++reads) {
        // Reads the file directly instead of through the profile, so a partly written state would
        // be seen as it is.
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bool wellFormed = false;
        const IniDocument document = IniDocument::Parse(file.readAll(), &wellFormed);
        ASSERT_TRUE(wellFormed);
        // No writer touches this key after the start, so its absence would reveal an empty or
        // cut-off file that still parses.
        ASSERT_EQ(document.Data("Quillet", "SENTINEL"), "present");
        ASSERT_TRUE(profile->WriteString("Quillet", "mine_" + std::to_string(n), "x"));
    }
    EXPECT_EQ(ExitCodeOf(first), 0);
    EXPECT_EQ(ExitCodeOf(second), 0);

    const IniDocument document = profile->Read();
    for (int n = 0; n < Count; ++n) {
        for (const char* tag : {"one", "two"}) {
            // A writer saving from an outdated copy would drop the other's newest key, so all 300
            // keys, "one_0" to "two_149", are looked up.
            const std::string key = std::string(tag) + "_" + std::to_string(n);
            EXPECT_EQ(document.Data("Quillet", key), "value of " + key);
        }
    }
    for (int n = 0; n < reads; ++n) EXPECT_EQ(document.Data("Quillet", "mine_" + std::to_string(n)), "x");
    const std::string last = document.Data("Quillet", "LAST").value_or("");
    // Each update writes LAST together with its numbered key, so the final value comes from the
    // last step of whichever writer finished last. The length 4 keeps the zero byte: "one", a zero
    // and "149" make 7 bytes.
    EXPECT_TRUE(last == std::string("one\0", 4) + std::to_string(Count - 1) ||
                last == std::string("two\0", 4) + std::to_string(Count - 1))
        << last;
    // Nothing but the profile is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()),
              1);
}

}  // namespace
}  // namespace profile
