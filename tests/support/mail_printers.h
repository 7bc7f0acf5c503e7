// SPDX-License-Identifier: MIT
#pragma once
// How gtest prints the outcomes of the mail exchanges, so that a failed
// expectation says what it got ("HailOutcome{TextRefused, \"554 no\\r\\n\",
// errno 0, QUIT answered}") instead of the bytes of an object. Each printer
// sits in its type's namespace, where gtest looks for it; include this header
// in a test that compares such values. The programs' own outcomes have their
// printers beside their tests (tests/chat/mail_hail/hail_printers.h,
// tests/mailcheck/mailcheck_printers.h).

#include <ostream>
#include <string>

#include "shared/mail/mail_status.h"
#include "shared/mail/multiline_reply.h"
#include "shared/mail/reply_judging.h"
#include "shared/mail/smtp_session.h"

namespace mail {

inline void PrintTo(MailError error, std::ostream* out) { *out << MailErrorName(error); }
inline void PrintTo(const MailStatus& status, std::ostream* out) { *out << status; }
inline void PrintTo(const MaildropSize& size, std::ostream* out) {
    *out << "MaildropSize{" << size.messages << " messages, " << size.octets << " octets}";
}
inline void PrintTo(const MessageSize& size, std::ostream* out) {
    *out << "MessageSize{#" << size.number << ", " << size.octets << " octets}";
}
inline void PrintTo(const MessageUid& uid, std::ostream* out) {
    *out << "MessageUid{#" << uid.number << ", \"" << uid.uid << "\"}";
}
inline void PrintTo(const MultilineReply& reply, std::ostream* out) {
    *out << "MultilineReply{\"" << reply.text << "\"" << (reply.cut ? ", cut" : "") << ", " << reply.received
         << " bytes read}";
}
inline void PrintTo(const SmtpReply& reply, std::ostream* out) {
    *out << "SmtpReply{" << reply.code << ", \"" << reply.Text() << "\"}";
}

}  // namespace mail
