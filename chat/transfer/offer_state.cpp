// SPDX-License-Identifier: MIT
#include "chat/transfer/offer_state.h"

namespace chat::transfer {
namespace {

using A = OfferAction;
using E = OfferEvent;
using O = OwnOffer;
using P = PartnerOffer;

// Leaving counts as well as Waiting, because the partner's answer can be handled before the
// OfferSent of the same offer. Queued does not count: nothing has left yet, so a 06 or 07 arriving
// then answers no offer of this side.
bool OwnWaitsForAnswer(O own) { return own == O::Leaving || own == O::Waiting; }
// Both withdrawn states answer a late 06 with 07 and raise transferCancelled; whether OfferSent is
// still to come makes no difference here.
bool OwnWithdrawn(O own) { return own == O::Withdrawn || own == O::WithdrawnUnsent; }
bool OwnTransferRuns(O own) { return own == O::Connecting || own == O::Sending; }
// Wider than the partner's share of Busy in one point: Dropped no longer blocks a new offer, yet
// the button can still open the dialog for it.
bool PartnerAnswerable(P partner) {
    return partner == P::Announced || partner == P::Unanswered || partner == P::Dropped;
}

// Appends in the order given, which is the order in which the owner carries the actions out.
void Add(std::vector<A>& actions, std::initializer_list<A> more) { actions.insert(actions.end(), more); }

// The own offer ends without a withdrawal: the wait (if it runs) stops and
// leaves the title to whoever ends the offer.
void EndWait(O own, std::vector<A>& actions) {
    // Only Waiting has started the animation; from Leaving there is none to stop and just the
    // menus change. The caller sets the new state itself.
    if (own == O::Waiting) actions.push_back(A::StopDecisionWait);
    actions.push_back(A::TransferMenusIdle);
}

// The own offer is withdrawn (the user's abort, the partner's cancel,
// Disconnect): the wait stops and the normal title is back.
O WithdrawOwn(O own, std::vector<A>& actions) {
    // Returns the new state and appends the actions; the caller must assign the result. Even Idle
    // becomes Withdrawn, so a 06 that comes after an abort is answered with 07.
    switch (own) {
        case O::Idle:
        case O::Withdrawn:
            return O::Withdrawn;
        case O::Queued:
        case O::Leaving:
        case O::WithdrawnUnsent:
            // No action yet: the offer is still on its way out, and the menus go idle when its
            // OfferSent arrives in this state.
            return O::WithdrawnUnsent;
        case O::Waiting:
            Add(actions, {A::StopDecisionWait, A::RestoreTitle, A::TransferMenusIdle});
            return O::Withdrawn;
        case O::Connecting:
        case O::Sending:
            // The state leaves Sending at once, without waiting for the worker; its later SendOver
            // then finds Withdrawn and changes nothing.
            actions.push_back(A::StopSender);
            return O::Withdrawn;
    }
    return own;
}

// The partner's offer or transfer is cancelled (the user's abort, the
// partner's cancel, Disconnect). An offer not yet answered can still be
// answered; an open accept dialog keeps its offer.
P CancelPartner(P partner, std::vector<A>& actions) {
    // Deciding is returned unchanged, so OK in the open dialog still leads to Listening after a
    // cancel. For Listening and Receiving the state is None at once, and the ReceiveOver that
    // follows is ignored.
    switch (partner) {
        case P::Announced:
            actions.push_back(A::StopFlashing);
            return P::Dropped;
        case P::Unanswered:
            return P::Dropped;
        case P::Listening:
        case P::Receiving:
            actions.push_back(A::StopReceiver);
            return P::None;
        case P::None:
        case P::Dropped:
        case P::Deciding:
            return partner;
    }
    return partner;
}

// Handles the own half only: own and actions refer into step, so assigning to them builds the
// result while s keeps the state before the event. An event that does not fit the state leaves it
// as it is.
OfferStep OwnEvent(OfferState s, E event) {
    OfferStep step{s, {}};
    O& own = step.next.own;
    auto& actions = step.actions;
    switch (event) {
        case E::OfferMade:
            Add(actions, {A::EnableAbort, A::QueueOffer});
            // The offer is queued in whatever state, but a wait or transfer in progress keeps its
            // state. From Waiting, a second offer stays Waiting until its OfferSent restarts the
            // wait.
            if (own == O::Idle || own == O::Withdrawn || own == O::WithdrawnUnsent) own = O::Queued;
            break;
        case E::OfferLeaving:
            // The guard keeps Waiting when a second offer leaves, and keeps WithdrawnUnsent, so
            // that a withdrawal is not forgotten when the offer goes out after it.
            if (own == O::Queued) own = O::Leaving;
            break;
        case E::OfferSent:
            if (own == O::Queued || own == O::Leaving || own == O::Waiting) {
                // A second offer made while the first waited restarts the wait.
                Add(actions, {A::ShowWaitingTitle, A::StartDecisionWait});
                own = O::Waiting;
            } else if (own == O::WithdrawnUnsent) {
                actions.push_back(A::TransferMenusIdle);
                own = O::Withdrawn;
            }
            break;
        case E::OfferNotSent:
            // The wait is ended before the warning box, so the animation no longer writes the
            // title while the box is up. A running transfer gets the warning but keeps its state.
            if (own == O::Waiting) EndWait(own, actions);
            actions.push_back(A::WarnRequestFailed);
            if (own == O::Queued || own == O::Leaving || own == O::Waiting) {
                own = O::Idle;
            } else if (own == O::WithdrawnUnsent) {
                own = O::Withdrawn;
            }
            break;
        case E::AcceptanceNotSent:
            // Queued is left alone here; its own OfferSent or OfferNotSent settles it.
            if (OwnWaitsForAnswer(own)) {
                EndWait(own, actions);
                own = O::Idle;
            }
            break;
        case E::Accepted:
            // The state stays withdrawn, so a repeated 06 is answered again. In Connecting or
            // Sending neither branch applies, and a duplicate 06 cannot start a second sender.
            if (OwnWithdrawn(own)) {
                actions.push_back(A::SendRejection);
            } else if (OwnWaitsForAnswer(own)) {
                EndWait(own, actions);
                actions.push_back(A::StartSender);
                own = O::Connecting;
            }
            break;
        case E::AbortedByUser:
            // 12 is queued in every state, even Idle, and ahead of the actions that stop the wait
            // or the sender. Disconnected makes the same change of state without sending it.
            actions.push_back(A::SendCancel);
            own = WithdrawOwn(own, actions);
            break;
        case E::Disconnected:
            own = WithdrawOwn(own, actions);
            break;
        case E::CancelledByPartner:
            if (OwnWaitsForAnswer(own)) {
                actions.push_back(A::PlayCancelTones);
                // Leaving goes straight to Withdrawn, not WithdrawnUnsent: its OfferSent then does
                // nothing, so the menus must be set idle here.
                if (own == O::Waiting) {
                    own = WithdrawOwn(own, actions);
                } else {
                    actions.push_back(A::TransferMenusIdle);
                    own = O::Withdrawn;
                }
            } else if (own != O::Queued) {
                // A queued offer leaves after the cancel and is a new question.
                own = WithdrawOwn(own, actions);
            }
            break;
        case E::ConnectionClosed:
            // A queued offer is dropped with its connection and reported as
            // not sent; a running transfer has its own connection and goes on.
            if (OwnWaitsForAnswer(own)) {
                EndWait(own, actions);
                // Idle and not Withdrawn: transferCancelled stays 0, and an OfferSent handled
                // after this starts no wait.
                own = O::Idle;
            }
            break;
        case E::SendConnected:
            // A worker stopped in the meantime may still report its connection; the guard keeps
            // that from reviving a withdrawn transfer.
            if (own == O::Connecting) own = O::Sending;
            break;
        case E::SendOver:
            if (OwnTransferRuns(own)) own = O::Idle;
            break;
        default:
            break;
    }
    return step;
}

// The counterpart of OwnEvent for the partner's half; the own half is read only through Busy.
OfferStep PartnerEvent(OfferState s, E event) {
    OfferStep step{s, {}};
    P& partner = step.next.partner;
    auto& actions = step.actions;
    switch (event) {
        case E::OfferReceived:
            // Busy looks at both halves, so an own transfer that runs blocks the offer too, while
            // an own offer still waiting does not. A Dropped offer is replaced by the new one.
            if (Busy(s)) break;  // one offer or transfer at a time: ignored without an answer
            Add(actions, {A::TakeOffer, A::StartFlashing});
            partner = P::Announced;
            break;
        case E::UnusableOfferReceived:
            if (!Busy(s)) actions.push_back(A::RefuseOffer);
            break;
        case E::AcceptPressed:
            if (partner == P::Announced) actions.push_back(A::StopFlashing);
            // The button is disabled even when there is nothing to answer. A second press during
            // Deciding therefore opens no second dialog.
            actions.push_back(A::DisableIncomingButton);
            if (PartnerAnswerable(partner)) {
                actions.push_back(A::OpenAcceptDialog);
                partner = P::Deciding;
            }
            break;
        case E::AcceptedByUser:
            if (partner == P::Deciding) {
                // The receiver starts before 06 is queued, since the partner connects to the file
                // port as soon as it reads the 06; in the reverse order it could find nobody
                // listening.
                Add(actions, {A::StartReceiver, A::EnableAbort, A::SendAcceptance});
                partner = P::Listening;
            }
            break;
        case E::RejectedByUser:
            if (partner == P::Deciding) {
                // Undoes the disabling of "~Send file" that came with TakeOffer.
                Add(actions, {A::EnableSendFile, A::SendRejection});
                partner = P::None;
            }
            break;
        case E::AbortedByUser:
        case E::CancelledByPartner:
        case E::Disconnected:
            partner = CancelPartner(partner, actions);
            break;
        case E::ConnectionClosed:
            if (partner == P::Announced) {
                actions.push_back(A::StopFlashing);
                // Unanswered still counts as busy; ListeningStarted later turns it into Dropped
                // and so frees this side for new offers.
                partner = P::Unanswered;
            }
            break;
        case E::ListeningStarted:
            // Listening again ends the wait of an offer nobody answered.
            if (partner == P::Announced) actions.push_back(A::StopFlashing);
            if (partner == P::Announced || partner == P::Unanswered) partner = P::Dropped;
            break;
        case E::ReceiveConnected:
            if (partner == P::Listening) partner = P::Receiving;
            break;
        case E::ReceiveOver:
            // Listening is included because the worker can end before any file connection stood.
            // After a cancel the state is already None and this does nothing.
            if (partner == P::Listening || partner == P::Receiving) partner = P::None;
            break;
        default:
            break;
    }
    return step;
}

// 07 answers whatever waits for an answer: the own offer, or the acceptance
// of an offer the partner has withdrawn meanwhile (its listener then closes).
// A rejection that answers nothing changes nothing, and never ends a
// transfer that runs.
OfferStep Rejected(OfferState s) {
    // One 07 can settle both halves, so this works on the whole state instead of going through
    // OwnEvent and PartnerEvent. Conditions read s, the state before the event; results go to
    // step.next.
    OfferStep step{s, {}};
    const bool ownWaits = OwnWaitsForAnswer(s.own);
    const bool acceptanceWaits = s.partner == P::Listening;
    if (!ownWaits && !acceptanceWaits) return step;
    if (ownWaits) {
        EndWait(s.own, step.actions);
        step.next.own = O::Idle;
    }
    // Announced and Unanswered get here only when the own offer waited, as when both sides offered
    // at once: {Waiting, Announced} becomes {Idle, Dropped}. Deciding and Receiving are kept.
    switch (s.partner) {
        case P::Announced:
            step.actions.push_back(A::StopFlashing);
            step.next.partner = P::Dropped;
            break;
        case P::Unanswered:
            step.next.partner = P::Dropped;
            break;
        case P::Listening:
            step.actions.push_back(A::StopReceiver);
            step.next.partner = P::None;
            break;
        default:
            break;
    }
    // Comes last, after the wait has stopped, and only once even if the 07 ended both an own offer
    // and a listener.
    step.actions.push_back(A::FlashRejected);
    return step;
}

}  // namespace

// An own offer counts only once accepted: {Waiting, None} is not busy, {Connecting, None} is. Both
// sides can therefore have an offer open at the same time.
bool Busy(OfferState state) {
    switch (state.partner) {
        case P::Announced:
        case P::Unanswered:
        case P::Deciding:
        case P::Listening:
        case P::Receiving:
            return true;
        case P::None:
        case P::Dropped:
            break;
    }
    return OwnTransferRuns(state.own);
}

// Computed afresh from the state, so the flags cannot contradict each other. {Waiting, Announced}
// gives transferBusy, awaitingDecision and offerFlashing 1 and the other two 0; a Queued own offer
// by itself raises none.
PublishedFlags FlagsOf(OfferState state) {
    PublishedFlags f;
    f.transferBusy = Busy(state) ? 1 : 0;
    f.awaitingDecision = OwnWaitsForAnswer(state.own) ? 1 : 0;
    f.transferCancelled = OwnWithdrawn(state.own) ? 1 : 0;
    f.offerFlashing = state.partner == P::Announced ? 1 : 0;
    f.fileConnecting = state.own == O::Connecting || state.partner == P::Listening ? 1 : 0;
    return f;
}

// Keeps nothing between calls: the caller must store next and carry out the actions. Each event is
// sent to the half it concerns, so the handlers need no check for foreign events.
OfferStep Advance(OfferState now, OfferEvent event) {
    switch (event) {
        // Only the own offer.
        case E::OfferMade:
        case E::OfferLeaving:
        case E::OfferSent:
        case E::OfferNotSent:
        case E::AcceptanceNotSent:
        case E::Accepted:
        case E::SendConnected:
        case E::SendOver:
            return OwnEvent(now, event);
        // Only the partner's offer.
        case E::OfferReceived:
        case E::UnusableOfferReceived:
        case E::AcceptPressed:
        case E::AcceptedByUser:
        case E::RejectedByUser:
        case E::ListeningStarted:
        case E::ReceiveConnected:
        case E::ReceiveOver:
            return PartnerEvent(now, event);
        case E::Rejected:
            return Rejected(now);
        // Both: the own offer's actions first.
        case E::AbortedByUser:
        case E::CancelledByPartner:
        case E::Disconnected:
        case E::ConnectionClosed: {
            // Both halves are judged from the same now, then merged. AbortedByUser at {Waiting,
            // Announced} gives SendCancel, StopDecisionWait, RestoreTitle, TransferMenusIdle,
            // StopFlashing and the state {Withdrawn, Dropped}.
            OfferStep own = OwnEvent(now, event);
            const OfferStep partner = PartnerEvent(now, event);
            own.next.partner = partner.next.partner;
            own.actions.insert(own.actions.end(), partner.actions.begin(), partner.actions.end());
            return own;
        }
    }
    // Reached only by a value outside the enumeration: the state stays and nothing is done.
    return {now, {}};
}

// The views point at string literals and stay valid for the whole run. With no default label, a
// compiler can warn when a new enumerator lacks its name; "?" stands for a value outside the
// enumeration.
std::string_view NameOf(OwnOffer own) {
    switch (own) {
        case O::Idle:
            return "Idle";
        case O::Withdrawn:
            return "Withdrawn";
        case O::Queued:
            return "Queued";
        case O::Leaving:
            return "Leaving";
        case O::WithdrawnUnsent:
            return "WithdrawnUnsent";
        case O::Waiting:
            return "Waiting";
        case O::Connecting:
            return "Connecting";
        case O::Sending:
            return "Sending";
    }
    return "?";
}

std::string_view NameOf(PartnerOffer partner) {
    switch (partner) {
        case P::None:
            return "None";
        case P::Announced:
            return "Announced";
        case P::Unanswered:
            return "Unanswered";
        case P::Dropped:
            return "Dropped";
        case P::Deciding:
            return "Deciding";
        case P::Listening:
            return "Listening";
        case P::Receiving:
            return "Receiving";
    }
    return "?";
}

std::string_view NameOf(OfferEvent event) {
    switch (event) {
        case E::OfferMade:
            return "OfferMade";
        case E::AbortedByUser:
            return "AbortedByUser";
        case E::AcceptPressed:
            return "AcceptPressed";
        case E::AcceptedByUser:
            return "AcceptedByUser";
        case E::RejectedByUser:
            return "RejectedByUser";
        case E::OfferLeaving:
            return "OfferLeaving";
        case E::OfferSent:
            return "OfferSent";
        case E::OfferNotSent:
            return "OfferNotSent";
        case E::AcceptanceNotSent:
            return "AcceptanceNotSent";
        case E::OfferReceived:
            return "OfferReceived";
        case E::UnusableOfferReceived:
            return "UnusableOfferReceived";
        case E::Accepted:
            return "Accepted";
        case E::Rejected:
            return "Rejected";
        case E::CancelledByPartner:
            return "CancelledByPartner";
        case E::ConnectionClosed:
            return "ConnectionClosed";
        case E::Disconnected:
            return "Disconnected";
        case E::ListeningStarted:
            return "ListeningStarted";
        case E::SendConnected:
            return "SendConnected";
        case E::SendOver:
            return "SendOver";
        case E::ReceiveConnected:
            return "ReceiveConnected";
        case E::ReceiveOver:
            return "ReceiveOver";
    }
    return "?";
}

std::string_view NameOf(OfferAction action) {
    switch (action) {
        case A::EnableAbort:
            return "EnableAbort";
        case A::QueueOffer:
            return "QueueOffer";
        case A::ShowWaitingTitle:
            return "ShowWaitingTitle";
        case A::StartDecisionWait:
            return "StartDecisionWait";
        case A::StopDecisionWait:
            return "StopDecisionWait";
        case A::RestoreTitle:
            return "RestoreTitle";
        case A::TransferMenusIdle:
            return "TransferMenusIdle";
        case A::WarnRequestFailed:
            return "WarnRequestFailed";
        case A::StartSender:
            return "StartSender";
        case A::StopSender:
            return "StopSender";
        case A::SendCancel:
            return "SendCancel";
        case A::SendAcceptance:
            return "SendAcceptance";
        case A::SendRejection:
            return "SendRejection";
        case A::PlayCancelTones:
            return "PlayCancelTones";
        case A::FlashRejected:
            return "FlashRejected";
        case A::TakeOffer:
            return "TakeOffer";
        case A::RefuseOffer:
            return "RefuseOffer";
        case A::StartFlashing:
            return "StartFlashing";
        case A::StopFlashing:
            return "StopFlashing";
        case A::DisableIncomingButton:
            return "DisableIncomingButton";
        case A::OpenAcceptDialog:
            return "OpenAcceptDialog";
        case A::EnableSendFile:
            return "EnableSendFile";
        case A::StartReceiver:
            return "StartReceiver";
        case A::StopReceiver:
            return "StopReceiver";
    }
    return "?";
}

}  // namespace chat::transfer
