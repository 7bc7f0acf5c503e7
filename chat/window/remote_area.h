// SPDX-License-Identifier: MIT
#pragma once
// RemoteArea, where the conversation is shown: new lines always appear; the
// oldest lines go once it holds more than RemoteAreaKeep characters.

#include <string>

namespace chat {

// About 200 KB: several thousand lines of conversation.
constexpr int RemoteAreaKeep = 200000;
// The control's own limit leaves room for one more line of the longest kind
// (a partner's message or a typed line with its nickname) above what is kept.
constexpr int RemoteAreaLimit = RemoteAreaKeep + 16384;

// Shows `line` as the new last line of RemoteArea, drops the oldest lines
// beyond RemoteAreaKeep and keeps the end in view. From any thread; a flood
// of lines is shown in a few large steps, and the window keeps answering.
void AppendToRemoteArea(const std::string& line);

}  // namespace chat
