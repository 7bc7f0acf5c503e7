// SPDX-License-Identifier: MIT
// A partner's file offer and the name it carries: the offer is taken apart,
// an accepted one composed again must read back the same, and the name the
// accept dialog proposes, its target path and its temporary names must stay
// inside the chosen folder and fit a Linux folder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "chat/session/wire_message.h"
#include "chat/transfer/file_name.h"
#include "chat/transfer/file_offer.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace chat::transfer;
namespace wire = chat::wire;

constexpr std::string_view Folder = "/home/ann/Downloads";

bool HasControl(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

// What the receiving side takes out of a composed offer message.
std::string_view WorkOf(const std::string& message) {
    std::string_view text = message;
    FUZZ_CHECK(!text.empty() && text.back() == '\0');
    text.remove_suffix(1);
    return wire::RemoveOrigin(text);
}

void CheckName(std::string_view offered) {
    const std::string name = SanitizeOfferedName(offered);
    FUZZ_CHECK(!name.empty());
    FUZZ_CHECK(name != "." && name != "..");
    FUZZ_CHECK(name.find('/') == std::string::npos);
    FUZZ_CHECK(!HasControl(name));
    FUZZ_CHECK(name.size() <= LongestProposedName);
    FUZZ_CHECK(SanitizeOfferedName(name) == name);

    const std::string target = JoinTargetPath(Folder, offered);
    FUZZ_CHECK(target == std::string(Folder) + "/" + name);
    for (const int attempt : {0, 1, 9, 10, PartialAttempts - 1}) {
        const std::string partial = PartialPath(target, attempt);
        FUZZ_CHECK(partial.starts_with(std::string(Folder) + "/"));
        FUZZ_CHECK(partial.ends_with(".part"));
        FUZZ_CHECK(LastPathComponent(partial).size() <= LongestFileName);
        // A proposed name keeps all of itself in its temporary name.
        FUZZ_CHECK(LastPathComponent(partial).starts_with(name));
    }
    // A name typed by the user may be longer: only its temporary name is cut.
    const std::string typed = std::string(Folder) + "/" + std::string(LastPathComponent(offered));
    FUZZ_CHECK(LastPathComponent(PartialPath(typed, PartialAttempts - 1)).size() <= LongestFileName);
}

void CheckOffer(std::string_view work) {
    const auto parsed = ParseIncomingOffer(work);
    if (const auto* refusal = std::get_if<OfferRefusal>(&parsed)) {
        FUZZ_CHECK(!RefusalNotice(*refusal).empty());
        return;
    }
    const IncomingOffer& offer = std::get<IncomingOffer>(parsed);
    FUZZ_CHECK(offer.fileName.size() <= work.size());
    FUZZ_CHECK(OfferPrompt(offer.size).ends_with(" bytes)"));
    CheckName(offer.fileName);

    // Composed again, the accepted offer reads back the same.
    const std::string again = wire::ComposeOffer("10.0.0.2", offer.fileName, wire::OfferTail(offer.size));
    const auto reparsed = ParseIncomingOffer(WorkOf(again));
    const auto* same = std::get_if<IncomingOffer>(&reparsed);
    FUZZ_CHECK(same != nullptr);
    FUZZ_CHECK(same->fileName == offer.fileName && same->size == offer.size &&
               same->chunkCount == offer.chunkCount);
}

// The offer this side makes for a file of that path reads back on the other.
void CheckOutgoing(std::string_view path, std::uint64_t size) {
    const OutgoingOffer offer = MakeOutgoingOffer(path, size);
    FUZZ_CHECK(offer.fileName.find('/') == std::string::npos);
    if (offer.fileName.find('\0') != std::string::npos) return;  // the wire would end the message there
    const std::string message = wire::ComposeOffer("192.168.1.7", offer.fileName, offer.tail);
    const auto parsed = ParseIncomingOffer(WorkOf(message));
    const auto* incoming = std::get_if<IncomingOffer>(&parsed);
    FUZZ_CHECK(incoming != nullptr);
    FUZZ_CHECK(incoming->fileName == offer.fileName && incoming->size == size &&
               incoming->chunkCount == offer.chunkCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::AsText(data, size);
    CheckOffer(input);
    CheckName(input);
    // Sizes up to 18 digits, as an offer carries them.
    std::uint64_t fileSize = 0;
    for (std::size_t i = 0; i < size && i < 8; ++i) fileSize = fileSize << 8 | data[i];
    CheckOutgoing(input, fileSize % 1'000'000'000'000'000'000ull);
    return 0;
}
