// SPDX-License-Identifier: MIT
// The negotiation's state machine: every state with every event. The own
// offer and the partner's offer each have a table; every pair of the two
// parts is then checked against them, since most events concern one part
// and the others touch both in the same way.

#include "chat/transfer/offer_state.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace chat::transfer {

// Google Test finds PrintTo by argument-dependent lookup, which does not look into an unnamed
// namespace. These overloads therefore stand outside the one below; moved into it, they would no
// longer be found and failures would lose the state names.
void PrintTo(OwnOffer own, std::ostream* os) { *os << NameOf(own); }
void PrintTo(PartnerOffer partner, std::ostream* os) { *os << NameOf(partner); }
void PrintTo(OfferEvent event, std::ostream* os) { *os << NameOf(event); }
void PrintTo(OfferAction action, std::ostream* os) { *os << NameOf(action); }
void PrintTo(const OfferState& state, std::ostream* os) {
    *os << "{" << NameOf(state.own) << ", " << NameOf(state.partner) << "}";
}

namespace {

using A = OfferAction;
using E = OfferEvent;
using O = OwnOffer;
using P = PartnerOffer;
using Actions = std::vector<A>;

// Both state lists are kept by hand and drive the loops of the two table tests. A state added to
// either enum is exercised only once it stands here, and it then needs a full set of rows and a
// new factor in the pair count.
const std::vector<O> AllOwn = {O::Idle,    O::Withdrawn,  O::Queued, O::Leaving, O::WithdrawnUnsent,
                               O::Waiting, O::Connecting, O::Sending};
const std::vector<P> AllPartner = {P::None,     P::Announced, P::Unanswered, P::Dropped,
                                   P::Deciding, P::Listening, P::Receiving};

// Relies on the enumerators running from 0 to OfferEventCount - 1 without gaps. A new event is
// picked up by itself, and the coverage test then fails until the event is put into one of the
// groups below.
std::vector<E> AllEvents() {
    std::vector<E> events;
    for (int i = 0; i < OfferEventCount; ++i) events.push_back(static_cast<E>(i));
    return events;
}

// Events of the own offer alone, of the partner's alone, and of both.
const std::vector<E> OwnEvents = {E::OfferMade,         E::OfferLeaving, E::OfferSent,     E::OfferNotSent,
                                  E::AcceptanceNotSent, E::Accepted,     E::SendConnected, E::SendOver};
// For these the expected step keeps the own part as it is and takes next state and actions from
// the partner table alone.
const std::vector<E> PartnerEvents = {
    E::OfferReceived,  E::UnusableOfferReceived, E::AcceptPressed,    E::AcceptedByUser,
    E::RejectedByUser, E::ListeningStarted,      E::ReceiveConnected, E::ReceiveOver};
// These need a row in both tables. Rejected is in no group, because its effect on one part depends
// on the state of the other and a table per part cannot express that.
const std::vector<E> BothEvents = {E::AbortedByUser, E::CancelledByPartner, E::Disconnected,
                                   E::ConnectionClosed};

// The expected outcome of one event for one part. The actions are compared as a sequence, so their
// order counts as much as their presence; a row without effect names its own state and an empty
// list.
template <typename Part>
struct Row {
    Part next;
    Actions actions;
};

// ---- the own offer, with no offer from the partner -------------------------------

using OwnTable = std::map<std::pair<O, E>, Row<O>>;

const Actions Offer = {A::EnableAbort, A::QueueOffer};
const Actions StartWait = {A::ShowWaitingTitle, A::StartDecisionWait};
// Ends a wait without touching the title; used when the offer fails, is accepted or loses its
// connection.
const Actions EndedWait = {A::StopDecisionWait, A::TransferMenusIdle};
// Used when the offer is withdrawn by an abort, a cancel or a disconnect: unlike EndedWait it also
// puts the title back, between stopping the wait and resetting the menus.
const Actions WithdrawnWait = {A::StopDecisionWait, A::RestoreTitle, A::TransferMenusIdle};

OwnTable OwnRows() {
    OwnTable t;
    // Files each row under its state and event. A second row for the same pair would silently
    // replace the first, so each event is listed once per state.
    const auto rows = [&t](O from, std::vector<std::pair<E, Row<O>>> list) {
        for (auto& [event, row] : list) t[{from, event}] = row;
    };
    // Events that change nothing in a state are listed with an empty row.
    rows(O::Idle, {{E::OfferMade, {O::Queued, Offer}},
                   {E::OfferLeaving, {O::Idle, {}}},
                   {E::OfferSent, {O::Idle, {}}},
                   {E::OfferNotSent, {O::Idle, {A::WarnRequestFailed}}},
                   {E::AcceptanceNotSent, {O::Idle, {}}},
                   {E::Accepted, {O::Idle, {}}},  // no own offer waits: ignored
                   {E::SendConnected, {O::Idle, {}}},
                   {E::SendOver, {O::Idle, {}}},
                   {E::AbortedByUser, {O::Withdrawn, {A::SendCancel}}},
                   {E::CancelledByPartner, {O::Withdrawn, {}}},
                   {E::Disconnected, {O::Withdrawn, {}}},
                   {E::ConnectionClosed, {O::Idle, {}}}});
    // Differs from Idle mainly in its answer to a late acceptance: Idle ignores it, while here the
    // partner accepted an offer that has been taken back and is told so with a rejection. Only a
    // new offer leads out of this state; even a closed connection keeps it.
    rows(O::Withdrawn, {{E::OfferMade, {O::Queued, Offer}},
                        {E::OfferLeaving, {O::Withdrawn, {}}},
                        {E::OfferSent, {O::Withdrawn, {}}},
                        {E::OfferNotSent, {O::Withdrawn, {A::WarnRequestFailed}}},
                        {E::AcceptanceNotSent, {O::Withdrawn, {}}},
                        {E::Accepted, {O::Withdrawn, {A::SendRejection}}},  // accepted after the withdrawal
                        {E::SendConnected, {O::Withdrawn, {}}},
                        {E::SendOver, {O::Withdrawn, {}}},
                        {E::AbortedByUser, {O::Withdrawn, {A::SendCancel}}},
                        {E::CancelledByPartner, {O::Withdrawn, {}}},
                        {E::Disconnected, {O::Withdrawn, {}}},
                        {E::ConnectionClosed, {O::Withdrawn, {}}}});
    // An abort here leads to WithdrawnUnsent, not Withdrawn, because the queued offer still has a
    // report to come. OfferSent starts the wait even when no OfferLeaving was seen before it.
    // After a closed connection the state stays until OfferNotSent arrives, which gives the
    // warning and returns to Idle.
    rows(O::Queued, {{E::OfferMade, {O::Queued, Offer}},
                     {E::OfferLeaving, {O::Leaving, {}}},
                     {E::OfferSent, {O::Waiting, StartWait}},
                     {E::OfferNotSent, {O::Idle, {A::WarnRequestFailed}}},
                     {E::AcceptanceNotSent, {O::Queued, {}}},
                     {E::Accepted, {O::Queued, {}}},  // the offer has not left: nothing to accept
                     {E::SendConnected, {O::Queued, {}}},
                     {E::SendOver, {O::Queued, {}}},
                     {E::AbortedByUser, {O::WithdrawnUnsent, {A::SendCancel}}},
                     {E::CancelledByPartner, {O::Queued, {}}},  // the offer leaves after it
                     {E::Disconnected, {O::WithdrawnUnsent, {}}},
                     {E::ConnectionClosed, {O::Queued, {}}}});  // dropped with it: reported not sent
    // The offer may already be with the partner while its report is outstanding, so an answer
    // counts from here on. No wait has started yet, which is why acceptance, cancel and a closed
    // connection reset the menus but contain no StopDecisionWait. After an early acceptance the
    // state is Connecting, where the late OfferSent does nothing.
    rows(O::Leaving, {{E::OfferMade, {O::Leaving, Offer}},
                      {E::OfferLeaving, {O::Leaving, {}}},
                      {E::OfferSent, {O::Waiting, StartWait}},
                      {E::OfferNotSent, {O::Idle, {A::WarnRequestFailed}}},
                      {E::AcceptanceNotSent, {O::Idle, {A::TransferMenusIdle}}},
                      // The answer came before the report that the offer went out.
                      {E::Accepted, {O::Connecting, {A::TransferMenusIdle, A::StartSender}}},
                      {E::SendConnected, {O::Leaving, {}}},
                      {E::SendOver, {O::Leaving, {}}},
                      {E::AbortedByUser, {O::WithdrawnUnsent, {A::SendCancel}}},
                      {E::CancelledByPartner, {O::Withdrawn, {A::PlayCancelTones, A::TransferMenusIdle}}},
                      {E::Disconnected, {O::WithdrawnUnsent, {}}},
                      {E::ConnectionClosed, {O::Idle, {A::TransferMenusIdle}}}});
    // Remembers a withdrawal until the sending side reports. Either report ends in Withdrawn:
    // OfferSent resets the menus but starts no wait, and OfferNotSent still warns the user. Were
    // the withdrawal forgotten here, OfferSent would start a wait for an offer the user has given
    // up.
    rows(O::WithdrawnUnsent, {{E::OfferMade, {O::Queued, Offer}},
                              {E::OfferLeaving, {O::WithdrawnUnsent, {}}},
                              {E::OfferSent, {O::Withdrawn, {A::TransferMenusIdle}}},  // and no wait
                              {E::OfferNotSent, {O::Withdrawn, {A::WarnRequestFailed}}},
                              {E::AcceptanceNotSent, {O::WithdrawnUnsent, {}}},
                              {E::Accepted, {O::WithdrawnUnsent, {A::SendRejection}}},
                              {E::SendConnected, {O::WithdrawnUnsent, {}}},
                              {E::SendOver, {O::WithdrawnUnsent, {}}},
                              {E::AbortedByUser, {O::WithdrawnUnsent, {A::SendCancel}}},
                              {E::CancelledByPartner, {O::WithdrawnUnsent, {}}},
                              {E::Disconnected, {O::WithdrawnUnsent, {}}},
                              {E::ConnectionClosed, {O::WithdrawnUnsent, {}}}});
    // The lists below extend the shared ones, and the place of the addition matters. The warning
    // and the start of the sender come after the wait has ended.
    Actions failedSecond = EndedWait;
    failedSecond.push_back(A::WarnRequestFailed);
    Actions accepted = EndedWait;
    accepted.push_back(A::StartSender);
    // Here the addition goes in front: the cancel message is sent, or the cancel tones are played,
    // before the wait stops and the title returns.
    Actions abortedWait = {A::SendCancel};
    abortedWait.insert(abortedWait.end(), WithdrawnWait.begin(), WithdrawnWait.end());
    Actions cancelledWait = {A::PlayCancelTones};
    cancelledWait.insert(cancelledWait.end(), WithdrawnWait.begin(), WithdrawnWait.end());
    // The one own state in which the decision wait runs, so each row that leaves it begins or
    // continues with StopDecisionWait. A second offer does not leave it, but if that one cannot be
    // sent, the wait for the first ends as well.
    rows(O::Waiting, {{E::OfferMade, {O::Waiting, Offer}},  // a second offer, sent past the menu
                      {E::OfferLeaving, {O::Waiting, {}}},
                      {E::OfferSent, {O::Waiting, StartWait}},  // the wait starts again
                      {E::OfferNotSent, {O::Idle, failedSecond}},
                      {E::AcceptanceNotSent, {O::Idle, EndedWait}},
                      {E::Accepted, {O::Connecting, accepted}},
                      {E::SendConnected, {O::Waiting, {}}},
                      {E::SendOver, {O::Waiting, {}}},
                      {E::AbortedByUser, {O::Withdrawn, abortedWait}},
                      {E::CancelledByPartner, {O::Withdrawn, cancelledWait}},
                      {E::Disconnected, {O::Withdrawn, WithdrawnWait}},
                      {E::ConnectionClosed, {O::Idle, EndedWait}}});
    // Both states share their rows except for the state they stay in. SendConnected moves
    // Connecting to Sending and leaves Sending alone. SendOver leads to Idle from either, so a
    // transfer that never got its connection ends the same way. An offer made meanwhile is queued
    // without a change of state, and its OfferSent therefore starts no wait.
    for (const O running : {O::Connecting, O::Sending}) {
        rows(running, {{E::OfferMade, {running, Offer}},
                       {E::OfferLeaving, {running, {}}},
                       {E::OfferSent, {running, {}}},
                       {E::OfferNotSent, {running, {A::WarnRequestFailed}}},
                       {E::AcceptanceNotSent, {running, {}}},
                       {E::Accepted, {running, {}}},
                       {E::SendConnected, {O::Sending, {}}},
                       {E::SendOver, {O::Idle, {}}},
                       {E::AbortedByUser, {O::Withdrawn, {A::SendCancel, A::StopSender}}},
                       {E::CancelledByPartner, {O::Withdrawn, {A::StopSender}}},
                       {E::Disconnected, {O::Withdrawn, {A::StopSender}}},
                       // The transfer has its own connection and goes on.
                       {E::ConnectionClosed, {running, {}}}});
    }
    return t;
}

// ---- the partner's offer, with no own offer -------------------------------------

using PartnerTable = std::map<std::pair<P, E>, Row<P>>;

// Same layout as the own table. The rows hold only while the own part is not Connecting or
// Sending; for incoming offers the advance test handles that case before it looks here.
PartnerTable PartnerRows() {
    PartnerTable t;
    const auto rows = [&t](P from, std::vector<std::pair<E, Row<P>>> list) {
        for (auto& [event, row] : list) t[{from, event}] = row;
    };
    const Actions take = {A::TakeOffer, A::StartFlashing};
    // For states in which nothing flashes. Announced spells out its own list, with StopFlashing in
    // front of these two.
    const Actions decide = {A::DisableIncomingButton, A::OpenAcceptDialog};
    // With no offer to answer, a press of the button only disables it and opens no dialog. An
    // unusable offer is refused without being recorded, so the state stays None.
    rows(P::None, {{E::OfferReceived, {P::Announced, take}},
                   {E::UnusableOfferReceived, {P::None, {A::RefuseOffer}}},
                   {E::AcceptPressed, {P::None, {A::DisableIncomingButton}}},
                   {E::AcceptedByUser, {P::None, {}}},
                   {E::RejectedByUser, {P::None, {}}},
                   {E::ListeningStarted, {P::None, {}}},
                   {E::ReceiveConnected, {P::None, {}}},
                   {E::ReceiveOver, {P::None, {}}},
                   {E::AbortedByUser, {P::None, {}}},
                   {E::CancelledByPartner, {P::None, {}}},
                   {E::Disconnected, {P::None, {}}},
                   {E::ConnectionClosed, {P::None, {}}}});
    // The one partner state in which the button flashes, so each row that leaves it carries
    // StopFlashing. A closed connection leads to Unanswered and not to Dropped: the offer can
    // still be answered and keeps this side busy.
    rows(P::Announced,
         {{E::OfferReceived, {P::Announced, {}}},  // busy: ignored without an answer
          {E::UnusableOfferReceived, {P::Announced, {}}},
          {E::AcceptPressed, {P::Deciding, {A::StopFlashing, A::DisableIncomingButton, A::OpenAcceptDialog}}},
          {E::AcceptedByUser, {P::Announced, {}}},
          {E::RejectedByUser, {P::Announced, {}}},
          {E::ListeningStarted, {P::Dropped, {A::StopFlashing}}},
          {E::ReceiveConnected, {P::Announced, {}}},
          {E::ReceiveOver, {P::Announced, {}}},
          {E::AbortedByUser, {P::Dropped, {A::StopFlashing}}},
          {E::CancelledByPartner, {P::Dropped, {A::StopFlashing}}},
          {E::Disconnected, {P::Dropped, {A::StopFlashing}}},
          {E::ConnectionClosed, {P::Unanswered, {A::StopFlashing}}}});
    // Announced without the flashing: the same events lead out of it, but with no StopFlashing.
    // ConnectionClosed changes nothing any more.
    rows(P::Unanswered, {{E::OfferReceived, {P::Unanswered, {}}},
                         {E::UnusableOfferReceived, {P::Unanswered, {}}},
                         {E::AcceptPressed, {P::Deciding, decide}},
                         {E::AcceptedByUser, {P::Unanswered, {}}},
                         {E::RejectedByUser, {P::Unanswered, {}}},
                         {E::ListeningStarted, {P::Dropped, {}}},
                         {E::ReceiveConnected, {P::Unanswered, {}}},
                         {E::ReceiveOver, {P::Unanswered, {}}},
                         {E::AbortedByUser, {P::Dropped, {}}},
                         {E::CancelledByPartner, {P::Dropped, {}}},
                         {E::Disconnected, {P::Dropped, {}}},
                         {E::ConnectionClosed, {P::Unanswered, {}}}});
    // The offer no longer blocks others, so a new one is taken and an unusable one is refused,
    // where Unanswered ignores both. The button still opens the dialog, and an acceptance given
    // there is sent as usual.
    rows(P::Dropped, {{E::OfferReceived, {P::Announced, take}},  // a new offer takes its place
                      {E::UnusableOfferReceived, {P::Dropped, {A::RefuseOffer}}},
                      {E::AcceptPressed, {P::Deciding, decide}},  // still answered: the partner says 07
                      {E::AcceptedByUser, {P::Dropped, {}}},
                      {E::RejectedByUser, {P::Dropped, {}}},
                      {E::ListeningStarted, {P::Dropped, {}}},
                      {E::ReceiveConnected, {P::Dropped, {}}},
                      {E::ReceiveOver, {P::Dropped, {}}},
                      {E::AbortedByUser, {P::Dropped, {}}},
                      {E::CancelledByPartner, {P::Dropped, {}}},
                      {E::Disconnected, {P::Dropped, {}}},
                      {E::ConnectionClosed, {P::Dropped, {}}}});
    // Only the user's answer leads out of this state; even an abort or a disconnect waits for it.
    // On acceptance the receiver is started before the acceptance is sent, since the partner may
    // connect as soon as it reads it.
    rows(P::Deciding,
         {{E::OfferReceived, {P::Deciding, {}}},
          {E::UnusableOfferReceived, {P::Deciding, {}}},
          {E::AcceptPressed, {P::Deciding, {A::DisableIncomingButton}}},
          {E::AcceptedByUser, {P::Listening, {A::StartReceiver, A::EnableAbort, A::SendAcceptance}}},
          {E::RejectedByUser, {P::None, {A::EnableSendFile, A::SendRejection}}},
          // The open dialog keeps its offer until the user answers it.
          {E::ListeningStarted, {P::Deciding, {}}},
          {E::ReceiveConnected, {P::Deciding, {}}},
          {E::ReceiveOver, {P::Deciding, {}}},
          {E::AbortedByUser, {P::Deciding, {}}},
          {E::CancelledByPartner, {P::Deciding, {}}},
          {E::Disconnected, {P::Deciding, {}}},
          {E::ConnectionClosed, {P::Deciding, {}}}});
    // The chat connection may close without ending the receiver. An abort, a cancel or a
    // disconnect stops it; ReceiveOver finds it already finished, so that row has no StopReceiver.
    rows(P::Listening, {{E::OfferReceived, {P::Listening, {}}},
                        {E::UnusableOfferReceived, {P::Listening, {}}},
                        {E::AcceptPressed, {P::Listening, {A::DisableIncomingButton}}},
                        {E::AcceptedByUser, {P::Listening, {}}},
                        {E::RejectedByUser, {P::Listening, {}}},
                        {E::ListeningStarted, {P::Listening, {}}},
                        {E::ReceiveConnected, {P::Receiving, {}}},
                        {E::ReceiveOver, {P::None, {}}},
                        {E::AbortedByUser, {P::None, {A::StopReceiver}}},
                        {E::CancelledByPartner, {P::None, {A::StopReceiver}}},
                        {E::Disconnected, {P::None, {A::StopReceiver}}},
                        {E::ConnectionClosed, {P::Listening, {}}}});
    // Same rows as Listening, except that a connection is already there and ReceiveConnected
    // changes nothing. The two also differ on a rejection: it closes a waiting listener but leaves
    // a running transfer alone.
    rows(P::Receiving, {{E::OfferReceived, {P::Receiving, {}}},
                        {E::UnusableOfferReceived, {P::Receiving, {}}},
                        {E::AcceptPressed, {P::Receiving, {A::DisableIncomingButton}}},
                        {E::AcceptedByUser, {P::Receiving, {}}},
                        {E::RejectedByUser, {P::Receiving, {}}},
                        {E::ListeningStarted, {P::Receiving, {}}},
                        {E::ReceiveConnected, {P::Receiving, {}}},
                        {E::ReceiveOver, {P::None, {}}},
                        {E::AbortedByUser, {P::None, {A::StopReceiver}}},
                        {E::CancelledByPartner, {P::None, {A::StopReceiver}}},
                        {E::Disconnected, {P::None, {A::StopReceiver}}},
                        {E::ConnectionClosed, {P::Receiving, {}}}});
    return t;
}

// 07 answers the own offer when it waits, or an acceptance whose listener
// waits; then it also drops a partner's offer nobody has answered yet. A
// rejection that answers nothing changes nothing.
OfferStep ExpectedRejection(OfferState s) {
    // Leaving counts as waiting because the rejection can overtake the report that the offer went
    // out. Queued does not: the partner cannot have seen that offer.
    const bool ownWaits = s.own == O::Leaving || s.own == O::Waiting;
    // With {Idle, Announced} the function returns here: the partner's offer is dropped only along
    // with a rejection that answers something.
    if (!ownWaits && s.partner != P::Listening) return {s, {}};
    OfferStep step{s, {}};
    // In Leaving the wait has not begun, so there is nothing to stop.
    if (s.own == O::Waiting) step.actions.push_back(A::StopDecisionWait);
    if (ownWaits) {
        step.actions.push_back(A::TransferMenusIdle);
        step.next.own = O::Idle;
    }
    // The tests read s and not step.next, so the changes made above do not affect them. {Waiting,
    // Announced} gives StopDecisionWait, TransferMenusIdle, StopFlashing, FlashRejected and ends
    // in {Idle, Dropped}; {Idle, Listening} gives StopReceiver, FlashRejected and ends in {Idle,
    // None}.
    if (s.partner == P::Announced) step.actions.push_back(A::StopFlashing);
    if (s.partner == P::Listening) step.actions.push_back(A::StopReceiver);
    if (s.partner == P::Announced || s.partner == P::Unanswered) step.next.partner = P::Dropped;
    if (s.partner == P::Listening) step.next.partner = P::None;
    step.actions.push_back(A::FlashRejected);
    return step;
}

bool Contains(const std::vector<E>& events, E e) {
    for (const E x : events)
        if (x == e) return true;
    return false;
}

// ---- the tests -----------------------------------------------------------------

TEST(OfferStateTables, CoverEveryStateOfEachPartWithEveryEventOfThatPart) {
    const OwnTable own = OwnRows();
    const PartnerTable partner = PartnerRows();
    for (const E e : AllEvents()) {
        if (e == E::Rejected) continue;  // a rule of its own, below
        // The groups decide which rows must exist. The counts below demand a row where the event
        // concerns the part and none where it does not, so a stray row fails as well as a
        // forgotten one.
        const bool forOwn = Contains(OwnEvents, e) || Contains(BothEvents, e);
        const bool forPartner = Contains(PartnerEvents, e) || Contains(BothEvents, e);
        EXPECT_TRUE(forOwn || forPartner) << NameOf(e);
        for (const O o : AllOwn)
            EXPECT_EQ(own.count({o, e}), forOwn ? 1u : 0u) << NameOf(o) << " " << NameOf(e);
        for (const P p : AllPartner)
            EXPECT_EQ(partner.count({p, e}), forPartner ? 1u : 0u) << NameOf(p) << " " << NameOf(e);
    }
}

TEST(OfferStateAdvance, EveryStateTakesEveryEventAsTheTablesSay) {
    const OwnTable own = OwnRows();
    const PartnerTable partner = PartnerRows();
    int pairs = 0;
    for (const O o : AllOwn) {
        for (const P p : AllPartner) {
            const OfferState now{o, p};
            for (const E e : AllEvents()) {
                ++pairs;
                // Starts as "nothing changes", which is also the whole expectation of the branch
                // below that has only a comment in it.
                OfferStep expected{now, {}};
                // The order of the branches matters. The busy case has to come before the partner
                // group, or {Connecting, None} with OfferReceived would be expected to become
                // Announced and start flashing.
                if (e == E::Rejected) {
                    expected = ExpectedRejection(now);
                } else if ((e == E::OfferReceived || e == E::UnusableOfferReceived) &&
                           (o == O::Connecting || o == O::Sending)) {
                    // The own transfer keeps this side busy: the offer is ignored.
                } else if (Contains(OwnEvents, e)) {
                    const Row<O>& row = own.at({o, e});
                    expected = {{row.next, p}, row.actions};
                } else if (Contains(PartnerEvents, e)) {
                    const Row<P>& row = partner.at({p, e});
                    expected = {{o, row.next}, row.actions};
                } else {
                    // For events of both parts the own actions come first. {Waiting, Listening}
                    // with AbortedByUser expects SendCancel, StopDecisionWait, RestoreTitle,
                    // TransferMenusIdle, then StopReceiver, and ends in {Withdrawn, None}.
                    const Row<O>& ownRow = own.at({o, e});
                    const Row<P>& partnerRow = partner.at({p, e});
                    expected = {{ownRow.next, partnerRow.next}, ownRow.actions};
                    expected.actions.insert(expected.actions.end(), partnerRow.actions.begin(),
                                            partnerRow.actions.end());
                }
                const OfferStep got = Advance(now, e);
                EXPECT_EQ(got.next, expected.next) << ::testing::PrintToString(now) << " " << NameOf(e);
                EXPECT_EQ(got.actions, expected.actions) << ::testing::PrintToString(now) << " " << NameOf(e);
            }
        }
    }
    // Counts state pairs times events, so a list above that lost an entry fails here instead of
    // quietly testing less.
    EXPECT_EQ(pairs, 8 * 7 * OfferEventCount);
}

TEST(OfferStateFlags, ThePublishedFlagsFollowTheState) {
    struct Case {
        OfferState state;
        PublishedFlags flags;  // busy, awaiting, cancelled, flashing, connecting
    };
    // The decision counts as awaited from Leaving on, not while the offer is queued. Both
    // withdrawn states set the cancelled flag, and Connecting and Listening both set the
    // connecting flag. The last two cases combine the parts: {Waiting, Announced} is busy through
    // the partner's offer alone, as a waiting own offer is not.
    const std::vector<Case> cases = {
        {{O::Idle, P::None}, {0, 0, 0, 0, 0}},         {{O::Queued, P::None}, {0, 0, 0, 0, 0}},
        {{O::Leaving, P::None}, {0, 1, 0, 0, 0}},      {{O::Waiting, P::None}, {0, 1, 0, 0, 0}},
        {{O::Withdrawn, P::None}, {0, 0, 1, 0, 0}},    {{O::WithdrawnUnsent, P::None}, {0, 0, 1, 0, 0}},
        {{O::Connecting, P::None}, {1, 0, 0, 0, 1}},   {{O::Sending, P::None}, {1, 0, 0, 0, 0}},
        {{O::Idle, P::Announced}, {1, 0, 0, 1, 0}},    {{O::Idle, P::Unanswered}, {1, 0, 0, 0, 0}},
        {{O::Idle, P::Dropped}, {0, 0, 0, 0, 0}},      {{O::Idle, P::Deciding}, {1, 0, 0, 0, 0}},
        {{O::Idle, P::Listening}, {1, 0, 0, 0, 1}},    {{O::Idle, P::Receiving}, {1, 0, 0, 0, 0}},
        {{O::Waiting, P::Announced}, {1, 1, 0, 1, 0}}, {{O::Connecting, P::Listening}, {1, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FlagsOf(c.state), c.flags) << ::testing::PrintToString(c.state);
        // Busy and the published flag must agree, so that code asking either one gets the same
        // answer.
        EXPECT_EQ(Busy(c.state), c.flags.transferBusy == 1) << ::testing::PrintToString(c.state);
    }
}

// Runs events from a state; returns the last state and every action.
OfferStep RunEvents(OfferState from, const std::vector<E>& events) {
    OfferStep all{from, {}};
    for (const E e : events) {
        // Each event is applied to the state the previous one left, while the actions pile up in
        // the order they would be carried out.
        const OfferStep step = Advance(all.next, e);
        all.next = step.next;
        all.actions.insert(all.actions.end(), step.actions.begin(), step.actions.end());
    }
    return all;
}

bool Has(const Actions& actions, A a) {
    for (const A x : actions)
        if (x == a) return true;
    return false;
}

TEST(OfferStateStories, AnAbortBetweenTheSendAndItsReportIsNeverUndone) {
    // The abort lands after the offer left and before the wait would start.
    const OfferStep run =
        RunEvents({}, {E::OfferMade, E::OfferLeaving, E::AbortedByUser, E::OfferSent, E::Accepted});
    // The own part runs from Idle through Queued, Leaving and WithdrawnUnsent to Withdrawn; the
    // late report moves it to Withdrawn and not to Waiting, and the acceptance after it leaves it
    // there.
    EXPECT_EQ(run.next, (OfferState{O::Withdrawn, P::None}));
    EXPECT_FALSE(Has(run.actions, A::StartDecisionWait));
    EXPECT_FALSE(Has(run.actions, A::StartSender));
    EXPECT_TRUE(Has(run.actions, A::SendRejection));  // the late acceptance is answered 07
    EXPECT_EQ(FlagsOf(run.next).awaitingDecision, 0);
}

TEST(OfferStateStories, AnAcceptanceBeforeTheReportStartsTheTransferAndNoWait) {
    // A partner that answers at once, with nobody listening on its file port.
    const OfferStep run =
        RunEvents({}, {E::OfferMade, E::OfferLeaving, E::Accepted, E::OfferSent, E::SendOver});
    // The path is Queued, Leaving, Connecting, Idle: OfferSent finds Connecting and does nothing,
    // and SendOver arrives without a SendConnected.
    EXPECT_EQ(run.next, (OfferState{O::Idle, P::None}));
    // Comparing the full list also proves that neither the late report nor the end of the transfer
    // adds an action.
    EXPECT_EQ(run.actions, (Actions{A::EnableAbort, A::QueueOffer, A::TransferMenusIdle, A::StartSender}));
}

TEST(OfferStateStories, TheOfferOfAWithdrawnPartnerIsStillAnsweredAndItsRejectionClosesTheListener) {
    const OfferStep run = RunEvents(
        {}, {E::OfferReceived, E::CancelledByPartner, E::AcceptPressed, E::AcceptedByUser, E::Rejected});
    // The cancel touched both parts. The partner's went on through Dropped, Deciding and Listening
    // to None, while the own part, Idle at the start, became Withdrawn and stayed so, since the
    // rejection answered the acceptance and not an own offer.
    EXPECT_EQ(run.next, (OfferState{O::Withdrawn, P::None}));
    EXPECT_TRUE(Has(run.actions, A::SendAcceptance));
    EXPECT_TRUE(Has(run.actions, A::StopReceiver));
    EXPECT_EQ(run.actions.back(), A::FlashRejected);
}

}  // namespace
}  // namespace chat::transfer
