// SPDX-License-Identifier: MIT
#pragma once
// Agreeing on a file transfer over the chat connection: the offer and the
// wait for the partner's decision, the flashing IncomingFileButton and the
// accept dialog, the answers 06 and 07, cancelling with 12, and the workers
// of the file connection. The GUI thread owns all of it: it advances the
// state machine of offer_state.h, writes the transfer flags and alone starts
// and ends the workers; other threads post what happened.

#include <string>

#include "chat/session/wire_message.h"

namespace chat {

// Sets the session's hooks (the partner's messages, the offer's outcome on
// the sending thread, the connection's end, Disconnect, listening again) to
// the owner; once, at start-up.
void InstallTransferHooks();

// "~Send file" (GUI thread): the send dialog, then the offer.
void ChooseFileToSend();
// The offer of a file chosen otherwise (a drop on LocalEntry). GUI thread.
void OfferDroppedFile(const std::string& path);
// IncomingFileButton (GUI thread): the accept dialog, then 06 or 07.
void AcceptIncomingOffer();
// "~Abort file transfer" (GUI thread).
void AbortTransfer();
// The main window's destruction: every transfer worker stopped and joined.
void StopTransfers();

// Messages 05, 06, 07 and 12 from the partner (any thread): posted to the
// owner in arrival order.
void TransferControlMessage(wire::ControlDigits digits, const std::string& work);

}  // namespace chat
