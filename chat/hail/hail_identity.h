// SPDX-License-Identifier: MIT
#pragma once
// Which mail a logged hail came from, so that a hail fetched again is known.
// A hail is deleted on the server only when the session ends with QUIT; when
// a check breaks off before that (a server that falls silent), the hail stays
// and comes again at the next check, though it is in the log already. Such a
// hail is deleted again, but neither shown nor logged a second time.
//
// The identities of the logged hails live beside the log in "quillet.ids"
// (the log's records have no room for them and keep their layout): one line
// per hail, newest first, at most as many as the log keeps, each the server's
// unique id (UIDL), a tab and the Message-ID, either of them possibly empty.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace chat {

inline constexpr const char* SeenHailsFileName = "quillet.ids";
inline constexpr std::size_t SeenHailsLimit = 100;
inline constexpr std::size_t IdentityFieldLimit = 512;

struct HailIdentity {
    std::string uid;        // "UIDL n" of the server; empty where it offers none
    std::string messageId;  // the mail's Message-ID header, as written
    bool operator==(const HailIdentity&) const = default;
};

// Two identities name the same mail: the same UIDL when both have one, else
// the same Message-ID when both have one; never when nothing can be compared.
bool SameHail(const HailIdentity& a, const HailIdentity& b);

// The value of the Message-ID header in the head of a fetched mail (any case,
// folded lines joined), without control characters, at most 512 characters;
// empty when there is none.
std::string FetchedMessageId(std::string_view fetched);

// An identity as it is kept: no tab, line break or other control character,
// each field cut to 512 characters.
HailIdentity FitHailIdentity(const HailIdentity& identity);

std::string EncodeSeenHails(const std::vector<HailIdentity>& seen);
// At most SeenHailsLimit identities; a damaged line gives what it holds.
std::vector<HailIdentity> DecodeSeenHails(std::string_view bytes);

// True when the file names a mail that `identity` names too.
bool IsHailSeen(const std::string& fileName, const HailIdentity& identity);
// Puts the identities (newest first) on top of the file, keeping the newest
// SeenHailsLimit, written whole (mode 0600) or not at all. False when it could
// not be written.
bool AppendSeenHails(const std::string& fileName, std::span<const HailIdentity> newest);

}  // namespace chat
