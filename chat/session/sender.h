// SPDX-License-Identifier: MIT
#pragma once
// Putting messages on the chat connection: control messages, the accepting
// side's greeting and typed lines.

namespace chat {

// The control codes of the sender; each names the message it sends.
enum class ControlCode {
    EchoRequest = 2,
    EchoReply = 3,
    Offer = 5,
    OfferAccepted = 6,
    OfferRejected = 7,
    WakeUpReceived = 9,
    WakeUp = 10,
    Cancelled = 12,
    InfoRequest = 15,
    InfoReply = 16,
    Greeting = 17,
};

// Queues the message for the control sending thread, which sends it once its
// delay is over (550 ms for most codes).
void StartSendControl(ControlCode code);
// Runs SendControl on the calling thread (waits 550 ms for most codes).
void SendControl(ControlCode code);

// Enter in LocalEntry (GUI thread): takes the typed text out of LocalEntry,
// echoes it into RemoteArea and hands it to a line sender; lines leave in the
// order they were typed.
void SendTypedText();

// Stops and joins the sending threads; what has not left yet is dropped.
void StopSenders();

// Limits of a typed line.
constexpr int MaxLineLength = 4000;

}  // namespace chat
