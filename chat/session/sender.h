// SPDX-License-Identifier: MIT
#pragma once
// Putting messages on the chat connection: control messages, the accepting
// side's greeting and typed lines.

#include <cstdint>
#include <functional>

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

// Queues the message for the control sending thread, which sends it on the
// current connection once its delay is over (550 ms for most codes).
void StartSendControl(ControlCode code);
// The connection has ended: the control messages still queued for it are
// dropped and reported to the file transfer as not sent. Typed lines of an
// ended connection are not sent either.
void DropQueuedControls(std::uint64_t connection);

// Enter in LocalEntry (GUI thread): takes the typed text out of LocalEntry,
// echoes it into RemoteArea and hands it to a line sender; lines leave in the
// order they were typed.
void SendTypedText();

// Stops and joins the sending threads; what has not left yet is dropped.
void StopSenders();

// The points of one control message on the sending thread: taken from the
// queue, handed to the connection (or failed), its outcome reported.
enum class SendStep { Taken, Sent, Reported };
// Test seam: called on the sending thread at each step of each control
// message, so that a test can hold the thread between two steps.
void ObserveSendSteps(std::function<void(ControlCode code, SendStep step)> observer);

// Limits of a typed line.
constexpr int MaxLineLength = 4000;

}  // namespace chat
