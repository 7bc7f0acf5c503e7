// SPDX-License-Identifier: MIT
#pragma once
// How gtest prints the outcomes of courlet's checks and preview runs (see
// tests/support/mail_printers.h).

#include <ostream>

#include "mailcheck/check/check_run.h"
#include "mailcheck/check/mailbox.h"
#include "mailcheck/preview/preview_run.h"
#include "tests/support/mail_printers.h"

namespace mailcheck {

inline void PrintTo(CheckEnd end, std::ostream* out) {
    constexpr const char* Names[] = {"Done", "Stopped", "Incomplete"};
    *out << Names[static_cast<int>(end)];
}
inline void PrintTo(CheckFailure failure, std::ostream* out) { *out << CheckFailureName(failure); }
inline void PrintTo(HeaderFetch fetch, std::ostream* out) {
    constexpr const char* Names[] = {"Ok", "Refused", "NoReply", "TooLong"};
    *out << Names[static_cast<int>(fetch)];
}
inline void PrintTo(const MailboxResult& r, std::ostream* out) {
    *out << "MailboxResult{" << (r.ok ? "ok" : CheckFailureName(r.failure)) << ", reply \"" << r.reply
         << "\", detail \"" << r.detail << "\", STAT \"" << r.statReply << "\"}";
}

inline void PrintTo(const DeleteOutcome& o, std::ostream* out) {
    *out << "DeleteOutcome{" << o.deleted << " deleted, " << o.skipped << " skipped}";
}

}  // namespace mailcheck
