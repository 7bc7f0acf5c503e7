// SPDX-License-Identifier: MIT
#pragma once
// What the preview tells the user after a run: the messages a view or a
// download did not get and why, and the messages a delete spared. The window
// names each message as its list shows it (Describe); the rest is here.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "mailcheck/preview/preview_run.h"

namespace mailcheck {

inline constexpr std::size_t MaxReportedMessages = 10;  // named one by one; the rest counted

// The sender and subject of message number as the list shows them.
using Describe = std::function<std::string(long long number)>;

// Why a message was not shown or saved, as a phrase.
std::string FetchResultText(FetchResult why);

// "These messages could not be shown:" and a line per message with the reason.
std::string NotShownText(const std::vector<MissedMessage>& missed, const Describe& describe);

// "These messages were not saved:", a line per message with the reason, and
// the files the others went to (written counts them, from baseName's first).
std::string NotSavedText(const std::vector<MissedMessage>& missed, const Describe& describe,
                         const std::string& baseName, int written);

// The messages a delete spared because the mailbox changed since the list was made.
std::string SparedText(const std::vector<long long>& spared, const Describe& describe);

}  // namespace mailcheck
