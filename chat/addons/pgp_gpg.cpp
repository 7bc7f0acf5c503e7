// SPDX-License-Identifier: MIT
#include "chat/addons/pgp_gpg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "platform/files/private_file.h"
#include "platform/process/run_with_input.h"

namespace chat {
namespace {

namespace fs = std::filesystem;

// gpg's common options: no terminal, no questions, no chatter; an output
// file of the folder may be replaced.
const std::vector<std::string>& CommonArguments() {
    // The vector is built on the first call and shared by both argument builders, which copy it
    // before adding their own options. An option added here therefore reaches encryption and
    // decryption alike.
    static const std::vector<std::string> common = {"--batch", "--no-tty", "--quiet", "--yes"};
    return common;
}

// A folder of our own for one call, removed with its files when it goes.
class PrivateFolder {
public:
    PrivateFolder() {
        const char* tmp = std::getenv("TMPDIR");
        // TMPDIR counts only when it is an absolute path; unset, empty or relative, it gives way
        // to /tmp. The file arguments handed to gpg thus begin with '/' and cannot be taken for
        // options.
        std::string pattern =
            (tmp != nullptr && *tmp == '/' ? std::string(tmp) : std::string("/tmp")) + "/vantrel-pgp-XXXXXX";
        // mkdtemp writes the chosen name over the six X's in place, so pattern has to be a
        // modifiable string. On failure path_ stays empty, and Ok() reports that.
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;  // mode 0700
    }
    ~PrivateFolder() {
        // An empty path_ means no folder was made, so there is nothing to remove. The error_code
        // form of remove_all reports file system errors in ec instead of throwing them out of the
        // destructor.
        if (path_.empty()) return;
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool Ok() const { return !path_.empty(); }
    // For a folder that could not be made this gives a path in the root, such as "/line.txt".
    // RunOnFile therefore tests Ok() before it touches a file.
    std::string File(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

bool WriteNewFile(const std::string& path, std::string_view bytes) {
    // O_EXCL makes the call fail when the name already exists, even as a symbolic link, so nothing
    // is overwritten. The file can be read and written by its owner alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    const bool ok = files::WriteAll(fd, bytes);
    // close comes first in the expression so that the descriptor is released even after a failed
    // write. An error that shows up only at close counts as a failed write too.
    return ::close(fd) == 0 && ok;
}

std::optional<std::string> ReadFile(const std::string& path, std::size_t limit) {
    // O_NOFOLLOW refuses a result file that is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        // The test follows the append, so the result can exceed limit by up to one chunk: with a
        // limit of 1048576, by at most 8192 bytes.
        if (bytes.size() > limit) break;  // more than any line can use
    }
    ::close(fd);
    return bytes;
}

// Runs gpg on input in the folder; the output file's contents, or nullopt.
// `succeeded` judges the run beyond its exit status.
std::optional<std::string> RunOnFile(const std::string& program, const PrivateFolder& folder,
                                     std::string_view input, const std::vector<std::string>& args,
                                     const std::string& stdinText, std::chrono::milliseconds timeout,
                                     const GpgRunner& run, const std::string& inputFile,
                                     const std::string& outputFile,
                                     const std::function<bool(const GpgRun&)>& succeeded) {
    // The order matters: with no folder, inputFile names a place outside any private folder and
    // must not be written.
    if (!folder.Ok() || !WriteNewFile(inputFile, input)) return std::nullopt;
    const GpgRun outcome = run(program, args, stdinText, timeout);
    // The outcome is judged in steps: started, exit status 0, then the caller's own test. An empty
    // succeeded, as GpgEncrypt passes, leaves the exit status as the last word.
    if (!outcome.started || outcome.exitStatus != 0 || (succeeded && !succeeded(outcome)))
        return std::nullopt;
    // Generous: a line is at most 4000 characters, its cipher a few times that.
    return ReadFile(outputFile, 1 << 20);
}

// The keyword of each status line ("[GNUPG:] KEYWORD args").
template <class Visit>
void ForEachStatusKeyword(std::string_view status, Visit visit) {
    constexpr std::string_view prefix = "[GNUPG:] ";
    while (!status.empty()) {
        // Without a line end, end is npos and substr takes the whole rest, so an unfinished last
        // line is still looked at.
        const std::size_t end = status.find('\n');
        std::string_view line = status.substr(0, end);
        if (line.substr(0, prefix.size()) == prefix) {
            line.remove_prefix(prefix.size());
            // The keyword ends at the first space or at the end of the line: "[GNUPG:] PLAINTEXT
            // 62 0" gives "PLAINTEXT", and "[GNUPG:] DECRYPTION_OKAY" gives "DECRYPTION_OKAY".
            visit(line.substr(0, line.find(' ')));
        }
        // This must come before the step to the next line: npos + 1 wraps to 0, which would remove
        // nothing and repeat the last line forever.
        if (end == std::string_view::npos) break;
        status.remove_prefix(end + 1);
    }
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    // The file type is tested as well because a folder normally has execute permission too and
    // would pass access alone. stat follows symbolic links, so a link to a program is accepted.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::string> GpgEncryptArguments(const std::string& userId, const std::string& plainFile,
                                             const std::string& cipherFile) {
    std::vector<std::string> args = CommonArguments();
    // Each option value is an argument of its own, so a user id with spaces stays whole without
    // quoting. It must directly follow --recipient, and the input file comes last.
    args.insert(args.end(),
                {"--armor", "--recipient", userId, "--output", cipherFile, "--encrypt", plainFile});
    return args;
}

std::vector<std::string> GpgDecryptArguments(const std::string& cipherFile, const std::string& plainFile) {
    // The pass phrase is taken from descriptor 0, where RunOnFile sends the text of
    // GpgDecryptInput; loopback mode keeps gpg from opening a pinentry to ask for it. Descriptor 1
    // carries the status lines that ReportsDecryption reads, so the plain text needs its own
    // --output file.
    std::vector<std::string> args = CommonArguments();
    // The status lines come on standard output (the plain text goes to the file).
    args.insert(args.end(),
                {"--status-fd", "1", "--max-output", std::to_string(DecryptOutputLimit), "--pinentry-mode",
                 "loopback", "--passphrase-fd", "0", "--output", plainFile, "--decrypt", cipherFile});
    return args;
}

std::string GpgDecryptInput(std::string_view passPhrase) {
    std::string input(passPhrase);
    input += '\n';
    return input;
}

bool ReportsDecryption(std::string_view status) {
    // Both flags gather over all the lines, so their order does not matter: one DECRYPTION_FAILED
    // outweighs a DECRYPTION_OKAY before or after it. An empty status gives false.
    bool okay = false;
    bool failed = false;
    ForEachStatusKeyword(status, [&](std::string_view keyword) {
        okay = okay || keyword == "DECRYPTION_OKAY";
        failed = failed || keyword == "DECRYPTION_FAILED";
    });
    return okay && !failed;
}

std::optional<std::string> FindPgpProgram(const std::string& setting, const char* path) {
    if (setting.empty()) return std::nullopt;
    // A setting with a slash is tested as it stands and PATH is not searched, even when the test
    // fails.
    if (setting.find('/') != std::string::npos) {
        if (IsExecutableFile(setting)) return setting;
        return std::nullopt;
    }
    std::string_view folders = path != nullptr ? path : "";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // Empty and relative PATH entries are passed over, so the current folder is not searched
        // by way of them. For "gpg" and the PATH "bin::/usr/bin", just "/usr/bin/gpg" is tried.
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = std::string(folder) + "/" + setting;
            if (IsExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) break;
        folders.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

std::optional<std::string> GpgEncrypt(const std::string& program, const std::string& userId,
                                      std::string_view plain, const GpgRunner& run) {
    // The folder lives until this function returns, by which time RunOnFile has read the result
    // into memory. Its destructor then removes the plain text and the cipher text, on failure as
    // well.
    const PrivateFolder folder;
    const std::string in = folder.File("line.txt");
    const std::string out = folder.File("line.asc");
    return RunOnFile(program, folder, plain, GpgEncryptArguments(userId, in, out), {}, EncryptTimeout, run,
                     in, out, nullptr);
}

// This works like GpgEncrypt with the file roles exchanged, and adds a test of the status lines. A
// cut status is refused outright, because a DECRYPTION_FAILED could have stood in the lost part.
std::optional<std::string> GpgDecrypt(const std::string& program, std::string_view passPhrase,
                                      std::string_view cipher, const GpgRunner& run) {
    const PrivateFolder folder;
    const std::string in = folder.File("line.asc");
    const std::string out = folder.File("line.txt");
    // A line is shown as decrypted only when gpg says it decrypted one: any
    // partner can send a literal packet that "decrypts" without a key.
    return RunOnFile(program, folder, cipher, GpgDecryptArguments(in, out), GpgDecryptInput(passPhrase),
                     DecryptTimeout, run, in, out,
                     [](const GpgRun& r) { return !r.statusCut && ReportsDecryption(r.status); });
}

std::string FitDecrypted(std::string_view text, std::size_t room) {
    if (text.size() <= room) return std::string(text);
    // With less room than the six bytes of CutMark, the result is the start of the mark and none
    // of the text: room 3 gives " [c".
    if (room < CutMark.size()) return std::string(CutMark.substr(0, room));
    // For room 10, keep starts at 4. If a two-byte character occupies bytes 3 and 4, text[4] is a
    // continuation byte, back moves to its lead byte at 3, and keep becomes 3: three bytes of text
    // and the mark, 9 in all.
    std::size_t keep = room - CutMark.size();
    // Back up over UTF-8 continuation bytes so that no character is split.
    std::size_t back = keep;
    while (back > 0 && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80 && keep - back < 3) --back;
    // When no lead byte is found within three steps back, the bytes are not valid UTF-8 and the
    // cut stays where it was.
    if ((static_cast<unsigned char>(text[back]) & 0xC0) == 0xC0) keep = back;
    std::string cut(text.substr(0, keep));
    cut += CutMark;
    return cut;
}

GpgRun RunGpg(const std::string& program, const std::vector<std::string>& args, const std::string& input,
              std::chrono::milliseconds timeout) {
    // The output kept here becomes GpgRun's status: decryption points --status-fd at standard
    // output, and both directions write their result to a file.
    const process::RunOutcome outcome = process::RunWithInput(program, args, input, timeout, GpgStatusLimit);
    return GpgRun{outcome.started, outcome.exitStatus, outcome.output, outcome.outputCut};
}

std::ostream& operator<<(std::ostream& out, const GpgRun& run) {
    if (!run.started) return out << "not started";
    return out << "exit " << run.exitStatus << ", status \"" << run.status << "\""
               << (run.statusCut ? " (cut)" : "");
}

}  // namespace chat
