// SPDX-License-Identifier: MIT
#pragma once
// RemoteArea, where the conversation is shown: new lines always appear; the
// oldest lines go once it holds more than RemoteAreaKeep characters.

namespace chat {

// About 200 KB: several thousand lines of conversation.
constexpr int RemoteAreaKeep = 200000;
// The control's own limit leaves room for one more line of the longest kind
// (a partner's message or a typed line with its nickname) above what is kept.
constexpr int RemoteAreaLimit = RemoteAreaKeep + 16384;

// Drops the oldest lines of RemoteArea beyond RemoteAreaKeep.
void KeepRemoteAreaBounded();

}  // namespace chat
