// SPDX-License-Identifier: MIT
#pragma once
// The file offer in both directions: what the offering side announces, and
// what the accepting side takes from a partner's offer before it lets its
// user decide.
//
// On the wire the offer is the label "qiletfilter05" followed by the file
// name, the separator byte 0xB0, "  (", the size in decimal, " bytes) " and
// the chunk count in decimal.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace chat::transfer {

// The offer being made.
struct OutgoingOffer {
    std::string fileName;  // the file's name without its folder
    std::uint64_t size = 0;
    std::uint64_t chunkCount = 0;
    std::string tail;  // separator, "  (", size, " bytes) ", chunk count
};

// The offer for the file at `path` (its folder is dropped) of `size` bytes.
OutgoingOffer MakeOutgoingOffer(std::string_view path, std::uint64_t size);

// A partner's offer that can be carried out.
struct IncomingOffer {
    std::string fileName;  // as the partner sent it: not yet fit to be a path
    std::uint64_t size = 0;
    std::uint64_t chunkCount = 0;
};

// Why an offer is answered with a rejection instead of a prompt.
enum class OfferRefusal {
    NotAnOffer,       // no "<qiletfilter05" at the start
    SizeNotANumber,   // the size text is missing or not a decimal number
    CountNotANumber,  // the chunk count is missing or not a decimal number
    CountDisagrees,   // the chunk count does not fit the size
};

// Takes apart an offer message once its origin is removed:
// "<qiletfilter05" name separator "  (" size " bytes) " count ">".
// The fields are found from the last separator byte, so a name holding the
// separator, "(", ")" or blanks keeps all of it and never shifts the size.
// The closing ">" may be missing.
std::variant<IncomingOffer, OfferRefusal> ParseIncomingOffer(std::string_view work);

// "Accept this file transfer?  (" size " bytes)": the accept dialog's title.
std::string OfferPrompt(std::uint64_t size);

// The short notice shown when a partner's offer is refused.
std::string_view RefusalNotice(OfferRefusal refusal);

}  // namespace chat::transfer
