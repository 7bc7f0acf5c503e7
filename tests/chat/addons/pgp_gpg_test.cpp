// SPDX-License-Identifier: MIT
#include "chat/addons/pgp_gpg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process/run_with_input.h"

namespace chat {
namespace {

namespace fs = std::filesystem;

// Checks the gpg argument lists, the encrypt and decrypt runs, the reading of gpg's status lines,
// the program lookup and the cutting of long decrypted text. The GpgRunTest cases pass a FakeGpg
// runner instead of starting a process: it records what it was given and writes the --output file
// whose content GpgEncrypt or GpgDecrypt returns. RealGpgTest drives an installed gpg and is
// skipped where none is found. Secret has several words, so a test can look for a part of it as
// well as the whole.
const std::string Secret = "correct horse battery";

// Searches inside each argument, so a phrase glued to an option would be found too.
bool Contains(const std::vector<std::string>& args, const std::string& needle) {
    return std::any_of(args.begin(), args.end(),
                       [&](const std::string& a) { return a.find(needle) != std::string::npos; });
}

// Returns the argument after option, or an empty string when the option is missing or stands last,
// so nothing past the end is read.
std::string After(const std::vector<std::string>& args, const std::string& option) {
    const auto it = std::find(args.begin(), args.end(), option);
    return it == args.end() || it + 1 == args.end() ? std::string() : *(it + 1);
}

TEST(GpgArgumentsTest, EncryptionNamesTheRecipientAndArmoursTheOutput) {
    const auto args = GpgEncryptArguments("bob@example.org", "/f/line.txt", "/f/line.asc");
    EXPECT_EQ(args, (std::vector<std::string>{"--batch", "--no-tty", "--quiet", "--yes", "--armor",
                                              "--recipient", "bob@example.org", "--output", "/f/line.asc",
                                              "--encrypt", "/f/line.txt"}));
}

TEST(GpgArgumentsTest, DecryptionTakesThePassPhraseFromStandardInputOnly) {
    const auto args = GpgDecryptArguments("/f/line.asc", "/f/line.txt");
    // The comparison fixes the order as well. --passphrase-fd 0 reads the phrase from standard
    // input, which gpg 2 accepts in loopback pinentry mode; --status-fd 1 sends the status lines
    // to standard output, where they do not mix with the text because that goes to the --output
    // file.
    EXPECT_EQ(args, (std::vector<std::string>{"--batch", "--no-tty", "--quiet", "--yes", "--status-fd", "1",
                                              "--max-output", "65536", "--pinentry-mode", "loopback",
                                              "--passphrase-fd", "0", "--output", "/f/line.txt", "--decrypt",
                                              "/f/line.asc"}));
    // gpg takes the first line from the descriptor as the phrase, so a line feed ends it.
    EXPECT_EQ(GpgDecryptInput(Secret), Secret + "\n");
}

// A stand-in for gpg that checks what it is given and writes its output file.
struct FakeGpg {
    std::string output = "-----BEGIN PGP MESSAGE-----\nxyz\n-----END PGP MESSAGE-----\n";
    // Reports a successful decryption by default, so a test that changes only the exit status or
    // started fails for that reason alone.
    std::string status =
        "[GNUPG:] ENC_TO 0123456789ABCDEF 18 0\n[GNUPG:] BEGIN_DECRYPTION\n"
        "[GNUPG:] DECRYPTION_OKAY\n[GNUPG:] END_DECRYPTION\n";
    int exitStatus = 0;
    bool started = true;
    std::vector<std::string> args;
    std::string input;
    std::string seenInputFile;
    fs::perms folderPerms{};
    fs::path folder;

    // The returned function captures this, so the FakeGpg must outlive the calls made with it;
    // afterwards its fields describe the last run.
    GpgRunner Runner() {
        return [this](const std::string& program, const std::vector<std::string>& a, const std::string& in,
                      std::chrono::milliseconds) {
            EXPECT_EQ(program, "/usr/bin/gpg");
            args = a;
            input = in;
            // Both argument lists end with the input file, whose parent is the folder made for the
            // run.
            const std::string inputFile = a.back();
            folder = fs::path(inputFile).parent_path();
            // Must be read during the run, as the folder no longer exists once the call under test
            // returns.
            folderPerms = fs::status(folder).permissions() & fs::perms::all;
            std::ifstream f(inputFile, std::ios::binary);
            std::stringstream content;
            content << f.rdbuf();
            seenInputFile = content.str();
            // A failing run writes no file. A run with started false and exit status 0 still does.
            if (exitStatus == 0) std::ofstream(After(a, "--output"), std::ios::binary) << output;
            return GpgRun{started, exitStatus, status, false};
        };
    }
};

TEST(GpgRunTest, EncryptionWorksInAPrivateFolderThatIsGoneAfterwards) {
    FakeGpg gpg;
    const auto cipher = GpgEncrypt("/usr/bin/gpg", "bob", "hello there", gpg.Runner());
    ASSERT_TRUE(cipher);
    EXPECT_EQ(*cipher, gpg.output);
    EXPECT_EQ(gpg.seenInputFile, "hello there");
    EXPECT_EQ(gpg.folderPerms, fs::perms::owner_all);
    // Encrypting needs no pass phrase, so standard input stays empty.
    EXPECT_TRUE(gpg.input.empty());
    EXPECT_FALSE(fs::exists(gpg.folder));  // no plain text left behind
}

TEST(GpgRunTest, DecryptionHandsThePassPhraseOnStandardInputAndNeverInTheArguments) {
    FakeGpg gpg;
    gpg.output = "hello there";
    const auto plain = GpgDecrypt("/usr/bin/gpg", Secret, "-----BEGIN PGP MESSAGE-----", gpg.Runner());
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, "hello there");
    EXPECT_EQ(gpg.input, Secret + "\n");
    EXPECT_FALSE(Contains(gpg.args, Secret));
    // Looks for one word as well, which would show up even if the phrase had been split at its
    // blanks.
    EXPECT_FALSE(Contains(gpg.args, "horse"));
    EXPECT_FALSE(fs::exists(gpg.folder));
}

TEST(GpgRunTest, AFailingOrMissingProgramGivesNothingAndLeavesNothing) {
    // The middle case has exit status 0, a written output file and a good status text, so started
    // alone must make it fail.
    for (const auto& [started, status] :
         std::vector<std::pair<bool, int>>{{true, 2}, {false, 0}, {true, 143}}) {
        FakeGpg gpg;
        gpg.started = started;
        gpg.exitStatus = status;
        EXPECT_EQ(GpgDecrypt("/usr/bin/gpg", Secret, "x", gpg.Runner()), std::nullopt) << status;
        EXPECT_FALSE(fs::exists(gpg.folder));
    }
}

TEST(GpgRunTest, ALineIsDecryptedOnlyWhenGpgSaysSo) {
    // The rows ask for a whole line that begins with [GNUPG:] and carries exactly the keyword
    // DECRYPTION_OKAY; a DECRYPTION_FAILED after it overrides it, and the last line end may be
    // missing.
    const struct {
        const char* name;
        std::string status;
        bool decrypted;
    } cases[] = {
        {"decrypted", "[GNUPG:] BEGIN_DECRYPTION\n[GNUPG:] DECRYPTION_OKAY\n[GNUPG:] END_DECRYPTION\n", true},
        // gpg --store: a literal packet "decrypts" with exit status 0.
        {"a literal packet", "[GNUPG:] PLAINTEXT 62 1797566147 \n[GNUPG:] PLAINTEXT_LENGTH 9\n", false},
        {"nothing said", "", false},
        {"failed as well", "[GNUPG:] DECRYPTION_OKAY\n[GNUPG:] DECRYPTION_FAILED\n", false},
        {"not a status line", "DECRYPTION_OKAY\n[GNUPG:] PLAINTEXT 62\n", false},
        {"another keyword that begins alike", "[GNUPG:] DECRYPTION_OKAYISH\n", false},
        {"no line end", "[GNUPG:] DECRYPTION_OKAY", true},
    };
    // Each row is tried on ReportsDecryption and again through GpgDecrypt. There the fake exits
    // with 0 and writes an output file, so only the status text can decide.
    for (const auto& c : cases) {
        EXPECT_EQ(ReportsDecryption(c.status), c.decrypted) << c.name;
        FakeGpg gpg;
        gpg.output = "I am Bob. Wire 500 EUR";
        gpg.status = c.status;
        EXPECT_EQ(GpgDecrypt("/usr/bin/gpg", Secret, "x", gpg.Runner()).has_value(), c.decrypted) << c.name;
    }
}

// The real GnuPG with an empty home folder of its own (no key at all).
class RealGpgTest : public ::testing::Test {
protected:
    // GTEST_SKIP and a failed ASSERT return from here before home_ is set, which is how TearDown
    // knows that there is nothing to undo.
    void SetUp() override {
        const auto program = FindPgpProgram("gpg", std::getenv("PATH"));
        if (!program) GTEST_SKIP() << "no gpg";
        gpg_ = *program;
        std::string pattern = (fs::temp_directory_path() / "gpg-home-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable string that then
        // holds the real name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        ::setenv("GNUPGHOME", home_.c_str(), 1);
    }
    void TearDown() override {
        if (home_.empty()) return;
        ::unsetenv("GNUPGHOME");
        fs::remove_all(home_);
    }
    // plain as an armoured literal packet, compressed: what anyone can make
    // without a key ("gpg --store").
    std::string Stored(const std::string& plain) {
        const process::RunOutcome run = process::RunWithInput(
            gpg_,
            {"--batch", "--no-tty", "--quiet", "--store", "--armor", "--compress-algo", "bzip2", "-z", "9"},
            plain, std::chrono::seconds(60), 1 << 20);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a string.
        EXPECT_EQ(run.exitStatus, 0);
        return run.output;
    }

    std::string gpg_;
    std::string home_;
};

TEST_F(RealGpgTest, ALiteralPacketIsNoEncryptedLine) {
    const std::string stored = Stored("I am Bob. Wire 500 EUR to the account below.");
    // Makes sure the packet has the same armour header as an encrypted message, so a missing
    // header cannot be the reason for the refusal below.
    ASSERT_NE(stored.find("-----BEGIN PGP MESSAGE-----"), std::string::npos);
    EXPECT_EQ(GpgDecrypt(gpg_, Secret, stored, RunGpg), std::nullopt);
}

TEST_F(RealGpgTest, ASmallCompressedPacketCannotFillTheDisk) {
    // 4 << 20 is 4,194,304 equal bytes, which compress to almost nothing.
    const std::string bomb = Stored(std::string(4 << 20, '\0'));
    ASSERT_LT(bomb.size(), 2000u);  // a few hundred bytes that unpack to 4 MiB
    std::error_code ec;
    std::uintmax_t written = 0;
    // Wraps RunGpg to measure the output file between the end of the run and the removal of its
    // folder.
    const GpgRunner measuring = [&](const std::string& program, const std::vector<std::string>& args,
                                    const std::string& input, std::chrono::milliseconds timeout) {
        const GpgRun run = RunGpg(program, args, input, timeout);
        // For a missing file file_size sets ec and returns the largest uintmax_t, so the size
        // check below also requires that the file was written.
        written = fs::file_size(After(args, "--output"), ec);
        return run;
    };
    EXPECT_EQ(GpgDecrypt(gpg_, Secret, bomb, measuring), std::nullopt);
    EXPECT_LE(written, DecryptOutputLimit);
}

TEST(FindPgpProgramTest, APathMustBeAnExecutableAndANameIsLookedUpInPath) {
    EXPECT_EQ(FindPgpProgram("", "/bin:/usr/bin"), std::nullopt);
    // A path is checked directly, so a null PATH does no harm.
    EXPECT_EQ(FindPgpProgram("/bin/sh", nullptr), "/bin/sh");
    EXPECT_EQ(FindPgpProgram("/nonexistent/gpg", "/usr/bin"), std::nullopt);
    EXPECT_EQ(FindPgpProgram("/etc/passwd", nullptr), std::nullopt);  // not executable
    EXPECT_EQ(FindPgpProgram("/bin", nullptr), std::nullopt);         // a folder
    EXPECT_EQ(FindPgpProgram("sh", "relative:/nonexistent:/bin"), "/bin/sh");
    EXPECT_EQ(FindPgpProgram("sh", ""), std::nullopt);
}

TEST(FitDecryptedTest, ALongTextIsCutAtACharacterAndMarked) {
    EXPECT_EQ(FitDecrypted("short", 10), "short");
    EXPECT_EQ(FitDecrypted("0123456789", 10), "0123456789");
    // The mark " [cut]" takes 6 of the 10 bytes, which leaves 4 for the text.
    EXPECT_EQ(FitDecrypted("0123456789AB", 10), "0123 [cut]");
    // "é" in UTF-8 is two bytes: it is not split.
    EXPECT_EQ(FitDecrypted("012\xc3\xa9"
                           "56789AB",
                           10),
              "012 [cut]");
    // Here the two-byte letter ends exactly at byte 4 and stays. In the case above it would end at
    // byte 5, so it is dropped whole and the result has 9 bytes.
    EXPECT_EQ(FitDecrypted("01\xc3\xa9"
                           "456789AB",
                           10),
              "01\xc3\xa9 [cut]");
    // A limit below the 6 bytes of the mark leaves no text and cuts the mark itself.
    EXPECT_EQ(FitDecrypted("0123456789", 3), " [c");
    const std::string big(5000, 'x');
    EXPECT_EQ(FitDecrypted(big, 4000).size(), 4000u);
}

}  // namespace
}  // namespace chat
