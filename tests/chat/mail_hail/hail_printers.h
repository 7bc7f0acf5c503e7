// SPDX-License-Identifier: MIT
#pragma once
// How gtest prints the outcomes of the mail hail's sender and monitor (see
// tests/support/mail_printers.h).

#include <ostream>

#include "chat/hail/hail_failures.h"
#include "chat/hail/hail_identity.h"
#include "chat/mail_hail/mail_hail_monitor.h"
#include "tests/support/mail_printers.h"

namespace chat {

// Gives gtest readable text for the values compared in the mail hail tests, so a failed check
// shows names and fields in place of raw bytes. The PrintTo overloads stand in the namespace of
// the types they print, where gtest finds them through the argument's type. The one for
// HailOutcome takes the name of its end from the same function as the one for HailEnd, so both
// print the same word.
inline const char* HailEndName(HailEnd end) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when HailEnd grows.
    switch (end) {
        case HailEnd::Sent:
            return "Sent";
        case HailEnd::ImproperSender:
            return "ImproperSender";
        case HailEnd::ImproperRecipient:
            return "ImproperRecipient";
        case HailEnd::SocketFailed:
            return "SocketFailed";
        case HailEnd::HostNotResolved:
            return "HostNotResolved";
        case HailEnd::ConnectFailed:
            return "ConnectFailed";
        case HailEnd::GreetingFailed:
            return "GreetingFailed";
        case HailEnd::HeloRefusedAgain:
            return "HeloRefusedAgain";
        case HailEnd::HeloRefused:
            return "HeloRefused";
        case HailEnd::MailFromRefused:
            return "MailFromRefused";
        case HailEnd::RcptToRefused:
            return "RcptToRefused";
        case HailEnd::DataRefused:
            return "DataRefused";
        case HailEnd::TextRefused:
            return "TextRefused";
        case HailEnd::TlsFailed:
            return "TlsFailed";
        case HailEnd::AuthInClear:
            return "AuthInClear";
        case HailEnd::NoLoginMethod:
            return "NoLoginMethod";
        case HailEnd::LoginRefused:
            return "LoginRefused";
        case HailEnd::SendmailNotStarted:
            return "SendmailNotStarted";
        case HailEnd::SendmailRefused:
            return "SendmailRefused";
    }
    // Reached only by a value that matches no case above, for example a number cast to HailEnd.
    return "?";
}
inline void PrintTo(HailEnd end, std::ostream* out) { *out << HailEndName(end); }
inline void PrintTo(const HailOutcome& o, std::ostream* out) {
    *out << "HailOutcome{" << HailEndName(o.end) << ", \"" << o.reply << "\", errno " << o.errorNumber
         << (o.quitAnswered ? ", QUIT answered}" : ", QUIT unanswered}");
}
inline void PrintTo(CheckEnd end, std::ostream* out) {
    // The enumerator's number is the index, so the names must stand in the order of CheckEnd. A
    // new enumerator needs its name here as well, or the read goes past the end of the array.
    constexpr const char* Names[] = {"Next", "Ended", "EndedBeeped", "Stopped"};
    *out << Names[static_cast<int>(end)];
}
inline void PrintTo(const HailIdentity& identity, std::ostream* out) {
    *out << "HailIdentity{uid \"" << identity.uid << "\", Message-ID \"" << identity.messageId << "\"}";
}

}  // namespace chat
