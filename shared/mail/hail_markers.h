// SPDX-License-Identifier: MIT
#pragma once
// The subject markers of hail e-mails. The chat program writes hails with
// HailMarker; the mail checker and the chat program's monitor recognise both
// kinds by the subject line.

#include <string_view>

namespace mail {

inline constexpr std::string_view HailMarker = "&&$~VANTRELMSG~$&&";
// Hails of the older QUILLET kind: never written, only recognised.
inline constexpr std::string_view LegacyHailMarker = "&&$~QUILLETMSG~$&&";
inline constexpr std::string_view HailSubjectTag = "Subject: &&$~VANTRELMSG~$&&";
inline constexpr std::string_view LegacyHailSubjectTag = "Subject: &&$~QUILLETMSG~$&&";
static_assert(HailMarker.size() == 18 && LegacyHailMarker.size() == 18);
static_assert(HailSubjectTag.substr(9) == HailMarker && LegacyHailSubjectTag.substr(9) == LegacyHailMarker);

}  // namespace mail
