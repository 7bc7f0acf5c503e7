// SPDX-License-Identifier: MIT
#include "shared/mail/mail_status.h"

#include <ostream>

namespace mail {

// Turns error codes and whole statuses into text for test output. The status operator prints its
// code through the MailError operator, which takes the word from the switch here. The names are
// string literals, so the returned pointer stays valid. The switch has no default, which lets a
// compiler warn when a new enumerator has no name yet.
const char* MailErrorName(MailError error) {
    switch (error) {
        case MailError::None:
            return "None";
        case MailError::BadServerName:
            return "BadServerName";
        case MailError::BadCommand:
            return "BadCommand";
        case MailError::HostNotFound:
            return "HostNotFound";
        case MailError::ConnectFailed:
            return "ConnectFailed";
        case MailError::TimedOut:
            return "TimedOut";
        case MailError::Cancelled:
            return "Cancelled";
        case MailError::ConnectionClosed:
            return "ConnectionClosed";
        case MailError::NetworkFailed:
            return "NetworkFailed";
        case MailError::LineTooLong:
            return "LineTooLong";
        case MailError::ReplyTooLong:
            return "ReplyTooLong";
        case MailError::MalformedReply:
            return "MalformedReply";
        case MailError::Refused:
            return "Refused";
        case MailError::TlsFailed:
            return "TlsFailed";
        case MailError::CertificateRejected:
            return "CertificateRejected";
        case MailError::TlsNotOffered:
            return "TlsNotOffered";
        case MailError::AuthNotOffered:
            return "AuthNotOffered";
        case MailError::PlainTextPasswordRefused:
            return "PlainTextPasswordRefused";
        case MailError::AuthFailed:
            return "AuthFailed";
        case MailError::UserRefused:
            return "UserRefused";
        case MailError::PasswordRefused:
            return "PasswordRefused";
    }
    // Reached only by a value that matches no enumerator, for instance one made by a cast from an
    // integer.
    return "?";
}

std::ostream& operator<<(std::ostream& out, MailError error) { return out << MailErrorName(error); }

// Prints the code and then just the parts that are set. A default status gives None;
// Fail(MailError::Refused, "No.", "-ERR") gives Refused "No." reply "-ERR". Quotes inside the
// texts are not escaped.
std::ostream& operator<<(std::ostream& out, const MailStatus& status) {
    out << status.error;
    if (!status.text.empty()) out << " \"" << status.text << "\"";
    if (!status.reply.empty()) out << " reply \"" << status.reply << "\"";
    if (status.systemError != 0) out << " errno " << status.systemError;
    return out;
}

}  // namespace mail
