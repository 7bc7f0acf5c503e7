// SPDX-License-Identifier: MIT
// Feeds arbitrary partner bytes, cut into arbitrary reads, through the message
// assembler and every dissecting function, and checks what must always hold.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "chat/session/message_assembler.h"
#include "chat/session/wire_message.h"

namespace {

using namespace chat::wire;

void Check(bool condition) {
    if (!condition) std::abort();
}

// Takes one message through the steps in order: the origin is removed from its text, then the rest
// is either a control message, split into its fields, or a line to display. The views cut from it
// must never grow beyond what they were cut from.
void Dissect(const ReceivedMessage& message, bool first) {
    Check(message.ByteCount() <= MessageBufferSize);
    const std::string_view bytes = message.bytes;
    // The first message is read as the greeting and so is never treated as encrypted, even if it
    // starts with the prefix. The zero byte check below therefore tests the prefix as well.
    const bool encrypted = !first && IsEncryptedLine(bytes, message.ByteCount());
    if (!encrypted && !bytes.starts_with(EncryptedPrefix)) Check(bytes.find('\0') == std::string_view::npos);
    const std::string_view text = TextOf(bytes);
    const std::string_view work = RemoveOrigin(text);
    Check(work.size() <= text.size());
    if (first) Check(PartnerNameFromGreeting(work).size() <= work.size());
    if (IsControlMessage(work)) {
        // A control message may carry digits that are not recognized. The result is then empty,
        // equals neither kind below, and nothing more is checked.
        const auto digits = RecognizeControl(work);
        if (digits == ControlDigits::Offer) {
            const OfferFields offer = DissectOffer(work);
            Check(offer.fileName.size() <= work.size());
            (void)ParseCount(offer.sizeDigits);
            (void)ParseCount(offer.chunkCount);
        } else if (digits == ControlDigits::InfoReply) {
            const InformationReply reply = DissectInformationReply(work);
            Check(reply.version.size() + reply.filePort.size() <= work.size());
        }
    } else {
        // IsControlMessage and RecognizeControl must agree: what the first turns down, the second
        // must not recognize.
        Check(!RecognizeControl(work).has_value());
        const std::string shown = DisplayLine(work, encrypted);
        Check(shown.size() <= work.size() + 1);
    }
}

// Cuts the stream into reads whose lengths follow from the seed alone, so the same input always
// gives the same cuts. One assembler serves all reads, which lets a message go on across a
// boundary.
std::vector<ReceivedMessage> Assemble(std::string_view stream, std::uint32_t seed) {
    MessageAssembler assembler;
    std::vector<ReceivedMessage> messages;
    std::size_t at = 0;
    while (at < stream.size()) {
        // Unsigned arithmetic wraps, as this generator needs. From seed 0 the first step gives
        // 12345; its bits above 16 are 0, so the long form is chosen, with 1 + 48 = 49 bytes.
        seed = seed * 1103515245u + 12345u;
        // Reads of 1 to 4096 bytes, mostly short so boundaries fall everywhere.
        const std::size_t length = (seed >> 16) % 8 == 0 ? 1 + (seed >> 8) % 4096 : 1 + (seed >> 8) % 40;
        assembler.Feed(stream.substr(at, length), messages);
        // A length is at least 1, so the loop moves on. It may step past the end, where substr has
        // already cut the last read short.
        at += length;
    }
    return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the cuts and are not part of the stream: 0x01 0x02 gives seed
    // 258.
    const std::uint32_t seed = static_cast<std::uint32_t>(data[0]) << 8 | data[1];
    const std::string_view stream(reinterpret_cast<const char*>(data) + 2, size - 2);

    const std::vector<ReceivedMessage> split = Assemble(stream, seed);
    bool first = true;
    for (const ReceivedMessage& message : split) {
        Dissect(message, first);
        first = false;
    }

    // Without encrypted lines, where the reads end must not change the messages.
    if (stream.find(EncryptedPrefix) == std::string_view::npos) {
        MessageAssembler whole;
        const std::vector<ReceivedMessage> once = whole.Feed(stream);
        // The counts are compared first because a failed check aborts, which keeps split[i] in
        // range in the loop below.
        Check(once.size() == split.size());
        for (std::size_t i = 0; i < once.size(); ++i) {
            Check(once[i].bytes == split[i].bytes && once[i].truncated == split[i].truncated);
        }
    }
    return 0;
}
