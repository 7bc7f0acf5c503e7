// SPDX-License-Identifier: MIT
#pragma once
// What a mail hail shares between the hailing list (which fills it just
// before it starts the sender) and the sender: the note, and which record to
// hail. HailedName, the name the "sent" notice shows, lives beside the notices.

#include <cstdint>
#include <string>

#include "chat/hail/hail_text.h"
#include "shared/shared_text.h"

namespace chat {

// The note of the next hail as typed (at most 1023 characters). The sender
// puts the note line as sent back into it, followed by CR LF.
inline SharedText HailNote{HailNoteCapacity};

// What the sender is asked to do. The record's texts are copied in when the
// hail starts, so the list may be reloaded while the hail is on its way.
struct HailRequest {
    std::uint32_t owner = 0;  // the window whose title bar shows the progress (a win::Hwnd)
    int recordIndex = -1;     // 0..99
    std::string name;         // the record's Name
    std::string address;      // the record's Address
};

}  // namespace chat
