// SPDX-License-Identifier: MIT
#pragma once
// The session's effects in the real main window with real tones and time.

#include "chat/session/control_dispatch.h"
#include "chat/session/session_notices.h"

namespace chat {

// Title bar, tones and sleeps of a notice in the main frame.
NoticeEffects WindowNoticeEffects();
// Plays the notice in the main frame on a thread of its own and returns; a
// notice already playing absorbs the request.
void PlaySessionNotice(SessionNotice notice);
// Control messages answered through the sending thread, notices as above,
// the partner's information to the handler the shell set.
ControlEffects WindowControlEffects();

}  // namespace chat
