// SPDX-License-Identifier: MIT
#pragma once
// What a check shows and plays, as pure functions: the status text made from
// the STAT reply, the failure texts of the two worker families, hail
// recognition and the tunes.

#include <string>
#include <string_view>
#include <vector>

namespace mailcheck {

inline constexpr std::string_view CheckingText = "Checking for mail";
inline constexpr std::string_view IncorrectSettingsText = "Incorrect settings!";
inline constexpr std::string_view StatusPrefix = "CL : ";
inline constexpr std::string_view IncompleteSettingsWarning =
    "You must enter your domain name, user name, and password in the Courlet settings page before running "
    "it.";
inline constexpr std::string_view NoMailProgramWarning =
    "You must enter your mail program in the Courlet settings page.";
inline constexpr std::string_view BadMailProgramWarning =
    "Invalid program or program path/name entered incorrectly!";
inline constexpr std::string_view AttentionTitle = "Attention!";
inline constexpr std::size_t StatusTextLimit = 259;

// "CL : " and, from a positive STAT reply (without its line end): "NO
// messages" when the count starts with "0"; otherwise the characters after
// "+OK " up to the first blank, and " message(s)" when there was a blank.
std::string StatusFromStat(std::string_view statReply);
// The message count of a positive STAT reply: the leading decimal digits
// after "+OK "; 0 when there are none. Counts above the limit are cut to it.
long long MessageCountFromStat(std::string_view statReply, long long limit);

// The worker that reports: their failure texts differ in places.
enum class WorkerFamily { CheckOnce, Autocheck };

enum class CheckFailure {
    NoSocket,         // the socket cannot be created
    HostNotFound,     // the name does not resolve, or the setting is no host[:port]
    ConnectFailed,    // refused or unreachable
    NoGreeting,       // nothing came after connecting
    GreetingRefused,  // the greeting is not "+OK"
    NoUserReply,
    UserRefused,
    NoPassReply,
    PassRefused,
    NoStatReply,
    StatRefused,
    ReplyTooLong,      // a line or a header longer than any server needs
    TlsFailed,         // the handshake failed or the certificate did not verify
    NoTopReply,        // a header fetch of the hail scan got no reply
    PlainTextRefused,  // the server offers no encryption and plain text is not allowed: nothing sent
};

// The status after PlainTextRefused.
inline constexpr std::string_view PlainTextRefusedText =
    "Password not sent: the server offers no encryption! (Settings: allow it)";

// A failure as its enumerator's name, for test output.
const char* CheckFailureName(CheckFailure failure);

// The text CheckerStatus shows for a failed step. Where the step has a
// server reply, a non-empty reply is shown (cut to 259 characters), else the
// fixed text. `detail` is the transport's own explanation, used for TLS.
std::string CheckFailureText(WorkerFamily family, CheckFailure failure, std::string_view reply = {},
                             std::string_view detail = {});

// True when the header text carries one of the hail subject markers, matched
// exactly, anywhere; a text longer than 4096 characters is never a hail.
bool IsHailMessage(std::string_view headers);

// The status text counts as "mail found": longer than 6 characters, starts
// with "CL : ", and not with "CL : NO".
bool StatusSaysMail(std::string_view status);

struct Note {
    int frequencyHz;
    int durationMs;
    bool operator==(const Note&) const = default;
};
extern const std::vector<Note> MailTune;
extern const std::vector<Note> HailTune;

}  // namespace mailcheck
