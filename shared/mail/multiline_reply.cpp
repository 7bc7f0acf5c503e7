// SPDX-License-Identifier: MIT
#include "shared/mail/multiline_reply.h"

#include <algorithm>

#include "shared/mail/dot_stuffing.h"

namespace mail {

namespace {

// The rest of an overlong line is read in pieces of this size.
constexpr std::size_t DropPiece = 64 * 1024;

}  // namespace

MailStatus ReadMultilineReply(LineLink& link, const MultilineLimits& limits, MultilineReply& reply) {
    reply = {};
    // With a limit of 0 even the "." line would count as cut, and the end of the reply would not
    // be recognised.
    const std::size_t maxLine = std::max<std::size_t>(limits.maxLine, 1);
    bool full = false;
    std::string line;
    std::string rest;
    const auto tooLong = [&] {
        const std::string where = link.Server().host;
        link.Close();
        return MailStatus::Fail(MailError::ReplyTooLong, "The mail server " + where +
                                                             " sent a reply longer than " +
                                                             std::to_string(limits.total) + " bytes.");
    };
    for (;;) {
        bool ended = false;
        // One byte more than the limit: the CR of a line of exactly the limit.
        if (MailStatus read = link.ReadPiece(line, maxLine + 1, ended); !read) return read;
        // The extra 1 is the LF, which is not part of the piece.
        reply.received += line.size() + (ended ? 1 : 0);
        bool lineCut = !ended;
        while (!ended) {
            // Checked before each further piece, so a line without an end stops at the total.
            if (reply.received > limits.total) return tooLong();
            if (MailStatus read = link.ReadPiece(rest, DropPiece, ended); !read) return read;
            reply.received += rest.size() + (ended ? 1 : 0);
        }
        if (reply.received > limits.total) return tooLong();
        if (!lineCut && !line.empty() && line.back() == '\r') line.pop_back();
        // Catches a line that ended in a bare LF and used the extra byte for text.
        if (line.size() > maxLine) {
            line.resize(maxLine);
            lineCut = true;
        }
        // A shortened line cannot be the terminator: with maxLine 1, ".xyz" is cut to "." and
        // would end the reply early.
        if (!lineCut && IsBodyTerminator(line)) return MailStatus::Ok();
        const std::string_view unstuffed = DotUnstuffLine(line);
        reply.cut = reply.cut || lineCut;
        reply.longLine = reply.longLine || lineCut;
        // `full` stays set. With keep 10, "abcdef" takes 8 bytes and "abc" is dropped; an empty
        // line would fit again but would hide the gap.
        if (!full && reply.text.size() + unstuffed.size() + 2 <= limits.keep) {
            reply.text.append(unstuffed);
            reply.text += "\r\n";
        } else {
            full = true;
            reply.cut = true;
        }
    }
}

}  // namespace mail
