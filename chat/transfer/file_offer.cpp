// SPDX-License-Identifier: MIT
#include "chat/transfer/file_offer.h"

#include "chat/session/wire_message.h"
#include "chat/transfer/file_name.h"
#include "chat/transfer/transfer_format.h"
#include "chat/transfer/transfer_texts.h"

namespace chat::transfer {

namespace {

// Builds the offer for an outgoing file and takes a partner's offer apart again. Parsing strips
// the label, splits name from tail at the last separator, then reads size and chunk count from the
// tail. The first check that fails decides the OfferRefusal, which RefusalNotice turns into a
// notice.
constexpr std::string_view OfferLabel = "<qiletfilter05";

}  // namespace

OutgoingOffer MakeOutgoingOffer(std::string_view path, std::uint64_t size) {
    OutgoingOffer offer;
    offer.fileName = std::string(LastPathComponent(path));
    offer.size = size;
    offer.chunkCount = ChunkCount(size);
    offer.tail = wire::OfferTail(size);
    return offer;
}

std::variant<IncomingOffer, OfferRefusal> ParseIncomingOffer(std::string_view work) {
    if (!work.starts_with(OfferLabel)) return OfferRefusal::NotAnOffer;
    std::string_view offer = work.substr(OfferLabel.size());
    // Removed before the fields are read, because the count runs to the end of the text and would
    // otherwise include the bracket.
    if (offer.ends_with('>')) offer.remove_suffix(1);

    const std::size_t separator = offer.rfind(wire::FieldSeparator);
    if (separator == std::string_view::npos) return OfferRefusal::SizeNotANumber;
    IncomingOffer result;
    result.fileName = std::string(offer.substr(0, separator));
    const std::string_view tail = offer.substr(separator + 1);

    // The size: the digits between the first "(" and the next blank.
    const std::size_t open = tail.find('(');
    if (open == std::string_view::npos) return OfferRefusal::SizeNotANumber;
    const std::string_view afterOpen = tail.substr(open + 1);
    // With the tail "  (1234 bytes) 1", open is 2 and the text up to the next blank is 1234.
    const auto size = wire::ParseCount(afterOpen.substr(0, afterOpen.find(' ')));
    if (!size) return OfferRefusal::SizeNotANumber;

    // The chunk count: the text after the first ") ".
    const std::size_t closeBlank = tail.find(") ");
    if (closeBlank == std::string_view::npos) return OfferRefusal::CountNotANumber;
    const auto count = wire::ParseCount(tail.substr(closeBlank + 2));
    if (!count) return OfferRefusal::CountNotANumber;
    // FileReceiveLoop works out its chunks from the size alone, so an offer whose count differs is
    // refused here, before any data moves.
    if (*count != ChunkCount(*size)) return OfferRefusal::CountDisagrees;

    result.size = *size;
    result.chunkCount = *count;
    return result;
}

std::string OfferPrompt(std::uint64_t size) {
    std::string prompt(texts::OfferPromptOpening);
    prompt.append("  (").append(std::to_string(size)).append(" bytes)");
    return prompt;
}

std::string_view RefusalNotice(OfferRefusal refusal) {
    switch (refusal) {
        case OfferRefusal::NotAnOffer:
        case OfferRefusal::SizeNotANumber:
            return texts::OfferRefusedSize;
        case OfferRefusal::CountNotANumber:
        case OfferRefusal::CountDisagrees:
            return texts::OfferRefusedCount;
    }
    // Reached only by a value outside the enumerators.
    return texts::OfferRefusedSize;
}

}  // namespace chat::transfer
