// SPDX-License-Identifier: MIT
#pragma once
// Every text, pause and tone sequence of a file transfer, and the verdict a
// finished transfer shows.

#include <array>
#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "chat/transfer/transfer_result.h"

namespace chat::transfer {

struct Tone {
    int frequencyHz = 0;
    int ms = 0;
    bool operator==(const Tone&) const = default;
};

namespace texts {

// ---- title bar, accepting side
inline constexpr std::string_view NoSocket = "Transfer failed : could not create socket!";
inline constexpr std::string_view NoBind = "Transfer failed : could not bind to socket!";
inline constexpr std::string_view NoListen = "Transfer failed : could not listen on socket!";
inline constexpr std::string_view NoAccept = "Transfer failed : Failed to accept connection!";
inline constexpr std::string_view ReceivedPercent = "Pct. received : ";
inline constexpr std::string_view ReceivedOk = "File successfully received!";
inline constexpr std::string_view ReceivedAborted = "File transfer ABORTED!";

// ---- title bar, offering side
inline constexpr std::string_view SentPercent = "Pct. sent : ";
inline constexpr std::string_view SentOk = "File was successfully sent!";
inline constexpr std::string_view SentAborted = "File transfer was ABORTED!";

// ---- both sides
inline constexpr std::string_view Negotiating = "Negotiating file transfer .....";
// An animation frame: this text, a blank and 1 to 8 dots.
inline constexpr std::string_view Attempting = "Attempting file transfer ";
inline constexpr std::string_view PercentSign = "%";

// ---- LocalEntry and boxes
inline constexpr std::string_view CouldNotOpenSocket = "Couldn't open socket!";
inline constexpr std::string_view AttentionCaption = "Attention!";
inline constexpr std::string_view CouldNotOpenFile = "Could NOT open file!";
inline constexpr std::string_view ExistsCaption = "File already exists!";
inline constexpr std::string_view ExistsQuestion =
    "Press OK to replace the file or Cancel to abort the transfer.";

// ---- negotiation
inline constexpr std::string_view OfferPromptOpening = "Accept this file transfer?";
inline constexpr std::string_view TargetExists = "File already exists! Rename file to download it.";
inline constexpr std::string_view OfferFailed = "File transfer request failed.";
inline constexpr std::string_view WaitingForDecision = "Waiting for file transfer decision";
inline constexpr std::string_view IncomingFile = "~Incoming file";
inline constexpr std::string_view SendDialogTitle = "File Transfer";
inline constexpr std::string_view SendButton = "~Send file";
inline constexpr std::string_view AcceptButton = "~Accept file";
inline constexpr std::string_view SendFileLabel = "Send filename:";
inline constexpr std::string_view SelectedFileOpening = "File transfer  -  selected file : ";
inline constexpr std::string_view SelectedFileClosing = "  bytes";
// A partner's offer that cannot be carried out is answered with a rejection
// and one of these notices.
inline constexpr std::string_view OfferRefusedSize = "File offer refused: its size is not a number!";
inline constexpr std::string_view OfferRefusedCount =
    "File offer refused: its chunk count does not fit its size!";

}  // namespace texts

namespace pauses {
using std::chrono::milliseconds;
inline constexpr milliseconds SocketFailure{800};
inline constexpr milliseconds AcceptFailure{1800};
inline constexpr milliseconds Verdict{3000};
inline constexpr milliseconds AnimationFrame{50};
inline constexpr int AnimationFrames = 8;
// After this many complete cycles (about 10.4 s) the attempt is given up.
inline constexpr int AnimationCycles = 26;
}  // namespace pauses

namespace tones {
inline constexpr std::array<Tone, 4> Success{{{1100, 50}, {1500, 50}, {2000, 50}, {1000, 50}}};
inline constexpr std::array<Tone, 4> Failure{{{100, 50}, {150, 50}, {200, 50}, {100, 50}}};
// The offer went out (waiting for the partner's decision).
inline constexpr std::array<Tone, 4> OfferSent{{{900, 50}, {1500, 50}, {1200, 50}, {900, 50}}};
// The partner cancelled an offer that waited for its decision.
inline constexpr std::array<Tone, 4> OfferCancelled = Failure;
// One flash of an incoming offer.
inline constexpr std::array<Tone, 2> IncomingOffer{{{2400, 100}, {3100, 50}}};
}  // namespace tones

enum class Side { Receiving, Sending };

// What the title bar and the speaker say when a transfer has ended.
struct Verdict {
    std::string_view title;
    bool success = false;
    std::span<const Tone> tones;  // played only when the matching beep setting is on
};
Verdict VerdictFor(Side side, TransferResult result);

// "Pct. received : 33%" / "Pct. sent : 33%".
std::string ProgressTitle(Side side, int percent);

// An animation frame: "Attempting file transfer " followed by a blank and
// `dots` dots (1 to 8).
std::string AttemptingFrame(int dots);

}  // namespace chat::transfer
