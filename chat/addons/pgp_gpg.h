// SPDX-License-Identifier: MIT
#pragma once
// One line through GnuPG: the plain text or cipher text goes into a private
// folder (mode 0700) made for the call, gpg is run with an argument vector
// (never through a shell), its result file is read back, and the folder is
// removed with every file in it before the call returns. The pass phrase
// reaches gpg on its standard input (--passphrase-fd 0), never on its command
// line, where every local user could read it. The output is ASCII armoured,
// so a line that cannot be decrypted still shows as text.

#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chat {

// gpg gets this long before it is ended; its work then counts as failed.
inline constexpr std::chrono::milliseconds EncryptTimeout{3000};
inline constexpr std::chrono::milliseconds DecryptTimeout{2500};
// Marks a decrypted text that had to be cut to fit the message buffer.
inline constexpr std::string_view CutMark = " [cut]";
// gpg writes at most this much plain text for one line (--max-output): a
// line uses 4095 bytes, and a small compressed packet could otherwise fill
// the disk until the time-out.
inline constexpr std::size_t DecryptOutputLimit = 65536;
// The status lines kept of one call (--status-fd).
inline constexpr std::size_t GpgStatusLimit = 65536;

struct GpgRun {
    bool started = false;
    int exitStatus = 0;
    std::string status;      // what gpg wrote on its status descriptor
    bool statusCut = false;  // more than GpgStatusLimit
};
// "exit 0" and the status lines, so that a failing test says what it got.
std::ostream& operator<<(std::ostream& out, const GpgRun& run);
// Runs program with args, input on its standard input; a program still
// running after timeout is ended.
using GpgRunner = std::function<GpgRun(const std::string& program, const std::vector<std::string>& args,
                                       const std::string& input, std::chrono::milliseconds timeout)>;

// The argument vectors (without the program itself).
std::vector<std::string> GpgEncryptArguments(const std::string& userId, const std::string& plainFile,
                                             const std::string& cipherFile);
std::vector<std::string> GpgDecryptArguments(const std::string& cipherFile, const std::string& plainFile);
// What gpg reads on its standard input when decrypting: the pass phrase and a line end.
std::string GpgDecryptInput(std::string_view passPhrase);
// gpg's status lines say that it decrypted an encrypted message
// (DECRYPTION_OKAY) and nothing says that decryption failed. A message that
// was never encrypted (a bare literal packet, "gpg --store") is "decrypted"
// with exit status 0 too, but without that line.
bool ReportsDecryption(std::string_view status);

// The program a PgpProgram setting names: a path to an executable file, or
// a bare name looked up in PATH. nullopt when there is none.
std::optional<std::string> FindPgpProgram(const std::string& setting, const char* path);

// The cipher text of plain for userId, or nullopt when gpg failed or took too long.
std::optional<std::string> GpgEncrypt(const std::string& program, const std::string& userId,
                                      std::string_view plain, const GpgRunner& run);
// The plain text of cipher, or nullopt when gpg failed, took too long or did
// not report that it decrypted an encrypted message.
std::optional<std::string> GpgDecrypt(const std::string& program, std::string_view passPhrase,
                                      std::string_view cipher, const GpgRunner& run);

// text cut to at most room bytes, never inside a UTF-8 sequence, ending with
// CutMark when it was cut.
std::string FitDecrypted(std::string_view text, std::size_t room);

// The real runner (platform/process RunWithInput).
GpgRun RunGpg(const std::string& program, const std::vector<std::string>& args, const std::string& input,
              std::chrono::milliseconds timeout);

}  // namespace chat
