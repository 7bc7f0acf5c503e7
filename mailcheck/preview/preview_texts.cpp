// SPDX-License-Identifier: MIT
#include "mailcheck/preview/preview_texts.h"

#include "mailcheck/preview/message_table.h"

namespace mailcheck {
namespace {

// Turns message numbers into reports of several lines: a heading, a line per message and sometimes
// a closing sentence. Listed holds the shared layout and the cap, Named labels a single message,
// and FetchResultText gives the reason after the colon. NotShownText and NotSavedText go through
// MissedLines, while SparedText calls Listed directly because its messages carry no reason. A
// Describe that is unset or returns an empty string leaves "Message 7" without brackets.
std::string Named(long long number, const Describe& describe) {
    std::string line = "Message " + std::to_string(number);
    if (const std::string what = describe ? describe(number) : std::string{}; !what.empty())
        line += " (" + what + ")";
    return line;
}

// The lines under a heading, at most MaxReportedMessages of them named.
template <typename Item, typename Line>
std::string Listed(const std::string& heading, const std::vector<Item>& items, const Line& line) {
    std::string text = heading;
    for (std::size_t i = 0; i < items.size() && i < MaxReportedMessages; ++i) text += "\n" + line(items[i]);
    // Ten items fill the list exactly and add nothing; twelve give ten lines and "... and 2 more."
    // The unsigned subtraction cannot wrap, since the size is above the limit here.
    if (items.size() > MaxReportedMessages)
        text += "\n... and " + std::to_string(items.size() - MaxReportedMessages) + " more.";
    return text;
}

std::string MissedLines(const std::string& heading, const std::vector<MissedMessage>& missed,
                        const Describe& describe) {
    return Listed(heading, missed, [&](const MissedMessage& m) {
        return Named(m.number, describe) + ": " + FetchResultText(m.why) + ".";
    });
}

}  // namespace

std::string FetchResultText(FetchResult why) {
    switch (why) {
        case FetchResult::Ok:
            return "fetched";
        case FetchResult::Gone:
            return "the server refused to send it (deleted meanwhile?)";
        case FetchResult::TooLarge:
            return "too large: the server's answer is over 1 MiB or has a line over 64 KiB";
        case FetchResult::NoAnswer:
            return "the server did not answer, or the connection was lost";
        case FetchResult::NotWritten:
            return "the file could not be written";
    }
    // Reached when why matches none of the cases, so that a phrase comes back for any value.
    return "not fetched";
}

std::string NotShownText(const std::vector<MissedMessage>& missed, const Describe& describe) {
    return MissedLines("These messages could not be shown:", missed, describe);
}

std::string NotSavedText(const std::vector<MissedMessage>& missed, const Describe& describe,
                         const std::string& baseName, int written) {
    std::string text = MissedLines("These messages were not saved:", missed, describe);
    // File indexes start at 0: with written at 3 the range runs from index 0 to index 2. With 0
    // the text ends after the list.
    if (written == 1) {
        text += "\n\nThe saved message is in " + DownloadFileName(baseName, 0) + ".";
    } else if (written > 1) {
        text += "\n\nThe " + std::to_string(written) + " saved messages are in " +
                DownloadFileName(baseName, 0) + " to " + DownloadFileName(baseName, written - 1) + ".";
    }
    return text;
}

std::string SparedText(const std::vector<long long>& spared, const Describe& describe) {
    return Listed(
               "The mailbox changed since the list was made. These messages were not deleted, since "
               "their numbers no longer name them:",
               spared, [&](long long number) { return Named(number, describe); }) +
           "\n\nThe list has been refreshed.";
}

}  // namespace mailcheck
