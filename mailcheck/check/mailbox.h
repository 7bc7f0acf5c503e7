// SPDX-License-Identifier: MIT
#pragma once
// One POP3 exchange of a check on the shared mail transport: the login up to
// STAT (OpenMailbox), the header fetch of the hail scan, and the end of the
// session. Every read waits up to 10 seconds for the server; every buffer is
// bounded, so a server that sends endless data, an overlong line or a reply
// without a line end ends the exchange with a failure, never a hang.

#include <cstddef>
#include <string>

#include "mailcheck/state/check_texts.h"
#include "mailcheck/state/checker_settings.h"
#include "shared/mail/pop3_session.h"

namespace mailcheck {

inline constexpr int ReplyWaitMs = 10000;
inline constexpr std::size_t MaxReplyLine = 64 * 1024;
inline constexpr std::size_t HeaderBufferSize = 4096;
inline constexpr std::size_t MaxTopReply = 1024 * 1024;  // a TOP answer longer than this is not headers

// The options of every checker session: STLS when the server offers it, TLS
// from the first byte on port 995, certificates checked. The password goes
// out in plain text only to a server on this machine, or when the settings
// allow it (OpenMailbox sets that from the settings it is given).
mail::Pop3Options CheckerPop3Options();

struct MailboxResult {
    bool ok = false;
    CheckFailure failure = CheckFailure::NoGreeting;
    std::string reply;      // the server's reply that failed (password removed)
    std::string detail;     // the transport's explanation (TLS)
    std::string statReply;  // the positive STAT reply, without its line end
};

// Connect, greeting, the login (USER, PASS), STAT.
MailboxResult OpenMailbox(mail::Pop3Session& pop, const CheckerSettings& settings);

enum class HeaderFetch { Ok, Refused, NoReply, TooLong };
// "TOP n 0" and its answer: the headers' first whole lines up to 4096
// characters (dot rule undone, lines ended by CR LF) in headers. The whole
// answer is read. One longer than 1 MiB, or a status line longer than 64 KiB,
// is TooLong: that message is too large, and the connection is closed, since
// its place in the dialogue is lost (a new one serves the other messages).
HeaderFetch FetchHeaders(mail::Pop3Session& pop, long long message, std::string& headers);
// The answer of a "TOP n 0" already sent, read as FetchHeaders reads it;
// headers.received counts the whole answer, status line aside.
HeaderFetch ReadHeaders(mail::Pop3Session& pop, mail::MultilineReply& headers);

// QUIT (when connected, not waiting for its answer) and close.
void EndSession(mail::Pop3Session& pop);

}  // namespace mailcheck
