// SPDX-License-Identifier: MIT
#include "shared/mail/line_link.h"

namespace mail {

// Turns a byte stream into lines and commands into single lines on the wire. ReadLine builds on
// ReadPiece, which takes bytes from `pending_` and calls Receive only when they do not settle the
// piece; what lies behind a line end stays there for the next read.
MailStatus LineLink::SendLine(std::string_view command) {
    if (command.find_first_of("\r\n") != std::string_view::npos) {
        return MailStatus::Fail(MailError::BadCommand,
                                "A mail command or address may not contain a line break.");
    }
    std::string line(command);
    line += "\r\n";
    return SendRaw(line);
}

MailStatus LineLink::ReadPiece(std::string& piece, std::size_t max, bool& ended) {
    piece.clear();
    ended = false;
    std::size_t scanned = 0;
    for (;;) {
        const std::size_t end = pending_.find('\n', scanned);
        // With max 4, "abcd" and its LF end the line; "abcde" gives "abcd" with `ended` false and
        // leaves "e".
        if (end != std::string::npos && end <= max) {
            piece.assign(pending_, 0, end);
            pending_.erase(0, end + 1);
            ended = true;
            return MailStatus::Ok();
        }
        // Only once the byte behind the piece is there and is no LF.
        if (pending_.size() > max) {
            piece.assign(pending_, 0, max);
            pending_.erase(0, max);
            return MailStatus::Ok();
        }
        // Reached only when no LF is pending, so the next search can skip these bytes.
        scanned = pending_.size();
        if (MailStatus received = Receive(pending_); !received) return received;
    }
}

MailStatus LineLink::ReadLine(std::string& line) {
    bool ended = false;
    // One byte more than the limit: the CR of a line of exactly the limit.
    if (MailStatus read = ReadPiece(line, maxLine_ + 1, ended); !read) return read;
    if (ended && !line.empty() && line.back() == '\r') line.pop_back();
    // A bare LF lets one byte too many through ReadPiece, so the length is checked again.
    if (ended && line.size() <= maxLine_) return MailStatus::Ok();
    const std::string where = ServerName();
    line.clear();
    Close();
    return MailStatus::Fail(MailError::LineTooLong, "The mail server " + where +
                                                        " sent a reply line longer than " +
                                                        std::to_string(maxLine_) + " characters.");
}

}  // namespace mail
