// SPDX-License-Identifier: MIT
#pragma once
// The title bar text, the status line text and the elapsed-time clock of the
// main window. The builders only compose text (and give the status line's
// text colour); the caller puts it into the window, so any thread may call them.

#include <atomic>
#include <string>

#include "shared/shared_text.h"

namespace chat {

inline SharedText TitleText{260};
inline SharedText StatusText{260};
inline SharedText ElapsedText{8};  // "H:MM:SS" once the clock has run
inline std::atomic<int> ElapsedSeconds{0};

// Kinds of BuildStatus.
enum class StatusKind {
    Normal = 0,
    WhileListening = 1,  // callers pass it while Listening is set
    SessionEnded = 3,    // right after a session ended: shows the elapsed time once
};

// The clock runs from 0:00:00 to 9:59:59 and starts again.
constexpr int ElapsedWrap = 36000;

struct TitleInputs {
    bool connected = false;
    std::string partnerName;
    std::string partnerAddress;
};

struct StatusInputs {
    StatusKind kind = StatusKind::Normal;
    bool directHailActive = false;
    int monitorMode = 0;
    int receivePort = 6667;
    int transmitPort = 6667;
    int filePort = 21;
    int useMachineIp = 0;
    int pgpEnabled = 0;
    bool monitorStop = true;
    bool connected = false;
    int showElapsedTime = 0;
    std::string localAddress;
    std::string elapsedText;
};

struct StatusComposition {
    std::string text;
    int colorIndex = -1;  // foreground colour index of the status line
};

// "Vantrel", and while connected "     Connected to " name " at " address;
// at most 259 characters.
std::string ComposeTitle(const TitleInputs& in);
// The status line text (at most 259 characters) and its colour: red (2) or
// blue (1) while the direct-hail listener runs in network or Internet mode,
// black (-1) otherwise.
StatusComposition ComposeStatus(const StatusInputs& in);
// seconds as "H:MM:SS"; values outside 0..35999 show as "0:00:00".
std::string FormatElapsed(int seconds);

// The same from the program's state: fills TitleText.
void BuildTitle();
// Fills StatusText and returns the colour index the caller gives StatusLine.
int BuildStatus(StatusKind kind);
// One second of the clock: shows ElapsedSeconds in ElapsedText, counts on,
// rebuilds StatusText (normal kind) and returns its colour index. The caller
// shows StatusText.
int ElapsedTick();

}  // namespace chat
