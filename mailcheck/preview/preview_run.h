// SPDX-License-Identifier: MIT
#pragma once
// The runs of the preview's workers, each on a POP3 session of its own: the
// mail query, the fetch of messages to view, the downloads and the deletes.
// They reach the window only through PreviewEffects and wait only on its
// clock, so tests run them over a scripted session with recorders. A stop request cancels the session's
// socket (the worker that owns it does so) and the run ends at once.

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "mailcheck/check/mailbox.h"
#include "mailcheck/preview/message_table.h"
#include "mailcheck/state/checker_settings.h"
#include "shared/clock.h"
#include "shared/mail/pop3_session.h"

namespace mailcheck {

inline constexpr int ViewPaceMs = 500;          // between two view windows
inline constexpr int DeleteRetryPauseMs = 500;  // before a refused DELE is sent again
inline constexpr int QueryPipelineWindow = 32;  // messages whose commands go out together

struct PreviewEffects {
    Clock* clock = &TheSystemClock();  // every pause of the run
    std::function<void(const std::string& count, const std::string& bytes)> showTotals;
    // Message index i (0-based) has been listed with these values.
    std::function<void(int index, const MessageEntry&)> listed;
    std::function<void(const std::string&)> setTitle;  // the preview frame's title
    std::function<void(const std::string& text)> openView;
    std::function<void()> beep;
};

// STAT, UIDL (when offered), then LIST n and TOP n 0 for up to 500 messages.
// A message whose header answer breaks the limits is listed as too large;
// since it cost the connection, a new one lists the rest.
void RunQuery(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
              const PreviewEffects& fx);

// The answers to "LIST n" and "TOP n 0", sent before, into the entry: its
// size, its header fields and its print. TooLong marks it too large (and the
// connection is closed); NoReply leaves it as far as it got.
HeaderFetch ReadListedMessage(mail::Pop3Session& pop, MessageEntry& entry);

// How the fetch of one message for a view or a download ended.
enum class FetchResult {
    Ok,
    Gone,        // the server refused TOP
    TooLarge,    // an answer over 1 MiB, or a line over 64 KiB
    NoAnswer,    // no answer, or the connection was lost
    NotWritten,  // (downloads) the file could not be written
};

// "TOP n lines" as the view and the downloads keep it: at most 4096
// characters, status line and terminator removed. Only an answer that came
// whole and within the limits is Ok; else text stays empty. TooLarge leaves
// the session in its place when the answer was read to its end (a long
// line), and closes it when it could not be (an answer over 1 MiB).
FetchResult FetchMessageText(mail::Pop3Session& pop, long long number, int maxLines, std::string& text);

// A message a view or a download did not get, and why.
struct MissedMessage {
    long long number = 0;
    FetchResult why = FetchResult::NoAnswer;
    bool operator==(const MissedMessage&) const = default;
};
struct FetchOutcome {
    int done = 0;  // views opened, files written
    std::vector<MissedMessage> missed;
    bool operator==(const FetchOutcome&) const = default;
};

// Opens a view of each message (1-based numbers), 500 ms apart. A message
// that did not come whole opens nothing and is missed.
FetchOutcome RunView(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
                     const std::vector<long long>& numbers, const PreviewEffects& fx);

// Downloads the messages into DownloadFileName(baseName, k), k counting the
// files written from 0; each file is written whole or not at all, and a
// message that did not come whole writes nothing and is missed. Message
// numbers are 1-based.
FetchOutcome RunDownload(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
                         const std::string& baseName, const std::vector<long long>& numbers,
                         const PreviewEffects& fx);

// Writes the text to the file named for index k; false when it could not be written.
bool WriteMessageFile(const std::string& baseName, int k, const std::string& text);

// One message to delete: its number and what the query saw of it: the
// unique id (empty when the server offers no UIDL) and its print.
struct ListedMessage {
    long long number = 0;
    std::string uid;
    MessagePrint print;
};
struct DeleteOutcome {
    int deleted = 0;
    std::vector<long long> spared;  // the number no longer names the listed message
    bool operator==(const DeleteOutcome&) const = default;
};
// Deletes the messages whose numbers still name the listed ones: with a
// listed uid while "UIDL n" names it; without, while "LIST n" and "TOP n 0"
// give the listed print (a message listed without one is spared). QUIT is
// waited for: the server removes them then.
DeleteOutcome RunDelete(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
                        const std::vector<ListedMessage>& messages, Clock& clock = TheSystemClock());

}  // namespace mailcheck
