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
void RunQuery(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
              const PreviewEffects& fx);

// "TOP n lines" as the view and the downloads keep it: at most 4096
// characters, status line and terminator removed.
std::string FetchMessageText(mail::Pop3Session& pop, long long number, int maxLines);

// Opens a view of each message (1-based numbers), 500 ms apart.
void RunView(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
             const std::vector<long long>& numbers, const PreviewEffects& fx);

// Downloads the messages into DownloadFileName(baseName, k), k counting from
// 0; each file is written whole or not at all. Message numbers (1-based).
void RunDownload(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
                 const std::string& baseName, const std::vector<long long>& numbers,
                 const PreviewEffects& fx);

// Writes the text to the file named for index k; false when it could not be written.
bool WriteMessageFile(const std::string& baseName, int k, const std::string& text);

// One message to delete: its number and the unique id the query listed
// (empty when the server offers no UIDL).
struct ListedMessage {
    long long number = 0;
    std::string uid;
};
struct DeleteOutcome {
    int deleted = 0;
    int skipped = 0;  // the number no longer names the listed message
    bool operator==(const DeleteOutcome&) const = default;
};
// Deletes the messages; with a listed uid a message is deleted only while
// "UIDL n" still names it. QUIT is waited for: the server removes them then.
DeleteOutcome RunDelete(mail::Pop3Session& pop, std::stop_token stop, const CheckerSettings& settings,
                        const std::vector<ListedMessage>& messages, Clock& clock = TheSystemClock());

}  // namespace mailcheck
