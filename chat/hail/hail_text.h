// SPDX-License-Identifier: MIT
#pragma once
// The hail e-mail as this program writes it. A hail is an ordinary message
// whose subject carries HailMarker and the sender's address, and whose body
// carries the sender's ports and a note:
//
//   Subject: &&$~VANTRELMSG~$&&<sender address>
//   Reply-To: <ReplyToAddress> (ReplyToName)     only when both are set
//   Date: <RFC 5322 date>
//   From: <SmtpAddress>                          only when it is set
//   Message-ID: <token@domain of SmtpAddress>
//                                                 (empty line: end of headers)
//   QL%Ports: R:<ReceivePort> T:<TransmitPort> F:<FilePort>
//   QLH%Note: <note>
//                                                 (two empty lines)
//   .
//
// Every line ends with CR LF. Date, From and Message-ID are ours because
// today's mail servers refuse or junk messages without them; readers of hails
// search the whole text for the first "Date: " and "From: ", so writing them
// ourselves only means the server adds none of its own. No line but the last
// begins with ".", so the text goes after DATA as it is.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "shared/mail/hail_markers.h"

namespace chat {

// The markers live with the mail transport, which the mail checker shares.
using mail::HailMarker;
using mail::HailSubjectTag;
using mail::LegacyHailMarker;
using mail::LegacyHailSubjectTag;

inline constexpr std::string_view PortsTag = "QL%Ports: ";
inline constexpr std::string_view NoteTag = "QLH%Note: ";

// The note sent when the user typed none: 384 characters.
inline constexpr std::string_view DefaultHailNote =
    "Hello! I would like to talk with you directly, machine to machine, with Vantrel. "
    "Vantrel is a small chat program for two: the words go straight from my computer to yours, "
    "no chat server stands in between, and files can travel the same way once you accept them. "
    "Start Vantrel, let it call me back at the address in this hail, and we can talk right away. "
    "I hope we will meet there soon!";
static_assert(DefaultHailNote.size() == 384);

// The note buffer holds at most 1023 characters.
inline constexpr std::size_t HailNoteCapacity = 1024;

// What becomes of the CR characters a multi-line note keeps once its LFs are
// removed. Blank (the default) turns each into a blank: SMTP forbids a CR
// that does not start a CR LF line end, and strict servers refuse the whole
// message for one. Keep sends them as they are.
enum class BareCr { Blank, Keep };

struct HailTextInputs {
    std::string senderAddress;  // the local address now, dotted; may be empty
    std::string replyToAddress;
    std::string replyToName;
    int receivePort = 6667;
    int transmitPort = 6667;
    int filePort = 21;
    std::string note;            // as typed; empty sends DefaultHailNote
    std::string smtpAddress;     // the envelope sender, also the From header
    std::time_t date = 0;        // the moment of composing
    int utcOffsetMinutes = 0;    // local time zone at that moment
    std::string messageIdToken;  // unique left part of the Message-ID (MessageIdToken)
    BareCr bareCr = BareCr::Blank;
};

// The note as it goes into the "QLH%Note: " line: DefaultHailNote when note
// is empty, every LF removed, bare CRs treated as bareCr says, at most 1023
// characters. The note buffer afterwards holds this text plus CR LF.
std::string HailNoteLine(std::string_view note, BareCr bareCr);

// "Wed, 16 Dec 2026 11:46:20 +0100": the date-time of RFC 5322 in the time
// zone utcOffsetMinutes east of UTC.
std::string FormatMailDate(std::time_t when, int utcOffsetMinutes);
// The local time zone's offset from UTC at that moment, in minutes.
int LocalUtcOffsetMinutes(std::time_t when);
// A left part for a Message-ID that no other message shares: the moment and
// a random number, e.g. "vantrel.6772f0ac.0123456789abcdef".
std::string MessageIdToken(std::time_t when, std::uint64_t random);
// "<token@domain>" with the domain of the SMTP address ("vantrel.invalid"
// when it has none).
std::string MessageId(std::string_view token, std::string_view smtpAddress);

// The whole hail text as handed to the mail system, ending with ".\r\n".
std::string BuildHailText(const HailTextInputs& inputs);

// What the system's sendmail reads on its standard input: the hail text with
// LF line ends and without its final "." line, which with "-i" would be
// delivered as part of the message; sendmail ends the data itself.
std::string SendmailInput(std::string_view hailText);

}  // namespace chat
