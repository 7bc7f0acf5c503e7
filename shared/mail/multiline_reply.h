// SPDX-License-Identifier: MIT
#pragma once
// The one reader of a dot-terminated multi-line reply (POP3's CAPA, LIST,
// UIDL, TOP and RETR answers), with limits on what it keeps and on what it
// reads in all, so that a server sending endless or oversized text costs
// neither memory nor a lost place in the dialogue:
// - a line longer than maxLine keeps its first maxLine bytes, the rest of it
//   is read and dropped;
// - once a line does not fit into `keep` any more, it and every line after it
//   are read and dropped, so the text kept stays whole lines;
// - whatever was cut, the reply is read to its "." line, so the next reply
//   starts where this one ended; `cut` tells the caller;
// - a reply longer than `total` (counting every byte read, line ends too) is
//   given up: ReplyTooLong, and the connection is closed, since its place in
//   the dialogue is lost. The caller's fetch ends there; nothing else does.

#include <cstddef>
#include <string>

#include "shared/mail/line_link.h"

namespace mail {

inline constexpr std::size_t DefaultMaxBody = 1024 * 1024;
inline constexpr std::size_t DefaultMaxTotal = 64 * 1024 * 1024;

struct MultilineLimits {
    std::size_t maxLine = DefaultMaxLine;
    std::size_t keep = DefaultMaxBody;
    std::size_t total = DefaultMaxTotal;
};

struct MultilineReply {
    std::string text;          // the kept lines, the dot rule undone, each ended by CR LF
    bool cut = false;          // a line was shortened or lines were dropped
    bool longLine = false;     // a line was longer than maxLine (and shortened)
    std::size_t received = 0;  // bytes read for the reply, line ends and "." line included
};

MailStatus ReadMultilineReply(LineLink& link, const MultilineLimits& limits, MultilineReply& reply);

}  // namespace mail
