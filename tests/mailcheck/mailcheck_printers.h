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

// The enum's number is the index into Names, so the names must stay in the order of the enum's
// values, and a new value needs its name here or the index runs past the array. The same holds for
// the other tables below. gtest finds these functions through the namespace of their argument, so
// they must stay in mailcheck.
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
    *out << "DeleteOutcome{" << o.deleted << " deleted, spared";
    // Two deleted with 4 and 7 spared prints "DeleteOutcome{2 deleted, spared 4 7}"; with none
    // spared the brace follows the word at once.
    for (long long n : o.spared) *out << " " << n;
    *out << "}";
}
inline void PrintTo(FetchResult r, std::ostream* out) {
    constexpr const char* Names[] = {"Ok", "Gone", "TooLarge", "NoAnswer", "NotWritten"};
    *out << Names[static_cast<int>(r)];
}
inline void PrintTo(const MissedMessage& m, std::ostream* out) {
    *out << m.number << ":";
    // Picks the overload by the type of why, which has to be declared above this function.
    PrintTo(m.why, out);
}
inline void PrintTo(const FetchOutcome& o, std::ostream* out) {
    *out << "FetchOutcome{" << o.done << " done, missed";
    for (const MissedMessage& m : o.missed) {
        *out << " ";
        PrintTo(m, out);
    }
    *out << "}";
}

}  // namespace mailcheck
