// SPDX-License-Identifier: MIT
#pragma once
// The negotiation of a file transfer as one state machine, and its one owner.
//
// Who writes what. The GUI thread owns the negotiation: it alone calls
// Advance, carries out the actions and writes the transfer flags
// (TransferBusy, AwaitingDecision, TransferCancelled, OfferFlashing,
// FileConnecting), which it publishes from the state after every step
// (PublishedFlags). Every other thread tells it what happened and the GUI
// thread decides:
//   - the user's commands run there already (offer, abort, the incoming-file
//     button and the accept dialog);
//   - the control sending thread posts "the offer is leaving" before it sends
//     the offer and "sent" or "not sent" after it, and "not sent" for an
//     acceptance (06) that could not go out;
//   - the receiver's dispatcher posts the partner's 05, 06, 07 and 12 in the
//     order they arrived;
//   - the session tells of the connection's end, of Disconnect and of
//     listening starting again (on the GUI thread);
//   - the file workers post "file connection stands" and "over".
// Posted messages run in the order they were posted, so an answer of the
// partner (which can only come after the offer left) is never handled before
// "the offer is leaving". No step of another thread can undo a step, and every
// order of events has one outcome, which the table test lists.
//
// The state is two parts that one process can hold at once: its own offer
// (OwnOffer) and the partner's offer (PartnerOffer). An event may touch both
// (the user's abort, the partner's cancel, the connection's end); 07 answers
// whichever of the two waits for an answer.
//
// Own offer:
//   Idle --OfferMade--> Queued --OfferLeaving--> Leaving --OfferSent--> Waiting
//   Leaving/Waiting --Accepted (06)--> Connecting --SendConnected--> Sending --SendOver--> Idle
//   Leaving/Waiting --Rejected (07), ConnectionClosed--> Idle
//   Waiting --AbortedByUser, CancelledByPartner, Disconnected--> Withdrawn
//   Queued/Leaving --AbortedByUser, Disconnected--> WithdrawnUnsent --OfferSent--> Withdrawn
//   Withdrawn --Accepted (06)--> Withdrawn, answered with 07
// Partner's offer:
//   None --OfferReceived (05), not busy--> Announced (IncomingFileButton flashes)
//   Announced --ConnectionClosed--> Unanswered (still busy; no longer flashing)
//   Announced/Unanswered --AbortedByUser, CancelledByPartner, Disconnected,
//       ListeningStarted--> Dropped (no longer busy; the button still answers it)
//   Announced/Unanswered/Dropped --AcceptPressed--> Deciding (the accept dialog)
//   Deciding --AcceptedByUser--> Listening --ReceiveConnected--> Receiving --ReceiveOver--> None
//   Deciding --RejectedByUser--> None
//   Listening --Rejected (07)--> None (the offer was withdrawn: the listener closes)
//   Listening/Receiving --AbortedByUser, CancelledByPartner, Disconnected--> None
// A transfer running over its own connection goes on when the chat connection
// ends by itself; an accept dialog that is open keeps its offer until the user
// answers it.

#include <cstdint>
#include <string_view>
#include <vector>

namespace chat::transfer {

enum class OwnOffer {
    Idle,             // no own offer
    Withdrawn,        // the last own offer was withdrawn or cancelled: a late 06 is answered with 07
    Queued,           // the offer waits in the control sender's queue (550 ms)
    Leaving,          // the control sender is sending the offer now
    WithdrawnUnsent,  // withdrawn before it was known to have left; it still leaves
    Waiting,          // sent: the decision wait animation runs
    Connecting,       // accepted: the sending worker connects to the partner's file port
    Sending,          // the file connection stands: the file goes across
};

enum class PartnerOffer {
    None,        // no offer from the partner
    Announced,   // IncomingFileButton flashes
    Unanswered,  // the connection ended by itself; the offer still waits for the user
    Dropped,     // cancelled, aborted or disconnected; the button still opens the accept dialog
    Deciding,    // the accept dialog is open
    Listening,   // accepted: the receiving worker waits for the partner's file connection
    Receiving,   // the file connection stands: the file comes in
};

struct OfferState {
    OwnOffer own = OwnOffer::Idle;
    PartnerOffer partner = PartnerOffer::None;
    bool operator==(const OfferState&) const = default;
};

enum class OfferEvent {
    // The user (GUI thread).
    OfferMade,       // a file was chosen or dropped
    AbortedByUser,   // "~Abort file transfer"
    AcceptPressed,   // IncomingFileButton
    AcceptedByUser,  // the accept dialog ended with OK
    RejectedByUser,  // the accept dialog ended otherwise
    // The control sending thread.
    OfferLeaving,       // the offer is being sent (posted before the send)
    OfferSent,          // the offer went out
    OfferNotSent,       // it could not go out (also: its connection ended first)
    AcceptanceNotSent,  // 06 could not go out
    // The partner's messages.
    OfferReceived,          // 05 that can be carried out
    UnusableOfferReceived,  // 05 that cannot (its size or chunk count is wrong)
    Accepted,               // 06
    Rejected,               // 07
    CancelledByPartner,     // 12
    // The session.
    ConnectionClosed,  // the chat connection ended by itself
    Disconnected,      // Disconnect
    ListeningStarted,  // listening starts again
    // The file workers.
    SendConnected,     // the sending side's file connection stands
    SendOver,          // the sending worker has ended
    ReceiveConnected,  // the receiving side's file connection stands
    ReceiveOver,       // the receiving worker has shown its verdict
};
inline constexpr int OfferEventCount = static_cast<int>(OfferEvent::ReceiveOver) + 1;

// What the owner does, in the order given.
enum class OfferAction {
    EnableAbort,        // "~Abort file transfer" (282) enabled
    QueueOffer,         // control message 05 queued
    ShowWaitingTitle,   // "Waiting for file transfer decision ....." in the title bar
    StartDecisionWait,  // the decision wait animation (re)starts: its tones, then its frames
    StopDecisionWait,   // the animation stops; returns once it has stopped writing the title
    RestoreTitle,       // the normal title
    TransferMenusIdle,  // 282 disabled, "~Send file" (275) enabled
    WarnRequestFailed,  // box "File transfer request failed."
    StartSender,        // the sending worker
    StopSender,         // it ends (its socket is cancelled)
    SendCancel,         // control message 12 queued
    SendAcceptance,     // control message 06 queued
    SendRejection,      // control message 07 queued
    PlayCancelTones,    // 100, 150, 200, 100 Hz
    FlashRejected,      // notice "File transfer rejected!"
    TakeOffer,          // the partner's offer kept for the accept dialog; 275 disabled
    RefuseOffer,        // 07 and a notice that says why the offer cannot be carried out
    StartFlashing,      // IncomingFileButton enabled and flashing
    StopFlashing,       // it stops flashing
    DisableIncomingButton,
    OpenAcceptDialog,  // its outcome is AcceptedByUser or RejectedByUser
    EnableSendFile,    // 275 enabled
    StartReceiver,     // the receiving worker
    StopReceiver,      // it ends (its sockets are cancelled)
};

struct OfferStep {
    OfferState next;
    std::vector<OfferAction> actions;
};

// The one transition function: pure, total (every state takes every event).
OfferStep Advance(OfferState now, OfferEvent event);

// True while an offer from the partner or a transfer keeps this side busy: a
// further incoming offer is then ignored.
bool Busy(OfferState state);

// The flags other code reads, as the state gives them.
struct PublishedFlags {
    int transferBusy = 0;
    int awaitingDecision = 0;
    int transferCancelled = 0;
    int offerFlashing = 0;
    int fileConnecting = 0;
    bool operator==(const PublishedFlags&) const = default;
};
PublishedFlags FlagsOf(OfferState state);

std::string_view NameOf(OwnOffer own);
std::string_view NameOf(PartnerOffer partner);
std::string_view NameOf(OfferEvent event);
std::string_view NameOf(OfferAction action);

}  // namespace chat::transfer
