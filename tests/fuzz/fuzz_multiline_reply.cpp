// SPDX-License-Identifier: MIT
// A multi-line reply (the answer to TOP) arriving in chunks of any size:
// the collection never leaves its 4 KB, holds exactly the characters received
// since it was emptied (with at most CR LF added when it is cut or closed),
// and a reply that ends on its terminator ends with the terminator.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/multiline_reply.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::string_view Terminator = "\r\n.\r\n";

void CheckCollection(const MultilineReply& reply) {
    FUZZ_CHECK(reply.Position() >= 0);
    FUZZ_CHECK(static_cast<std::size_t>(reply.Position()) + 1 <= ReplyCollectionSize);
    FUZZ_CHECK(reply.Text().size() == static_cast<std::size_t>(reply.Position()));
}

// The text of a finished reply: what was received before this chunk and the
// start of the chunk, with CR LF added when it was cut.
void CheckFinished(const MultilineReply& reply, const std::string& received, std::string_view chunk) {
    const std::string_view text = reply.Text();
    const auto taken = [&](std::size_t length) {
        if (length < received.size() || length - received.size() > chunk.size()) return false;
        return text.substr(0, length) == received + std::string(chunk.substr(0, length - received.size()));
    };
    if (!reply.WasCut()) {
        FUZZ_CHECK(taken(text.size()));
        FUZZ_CHECK(text.ends_with(Terminator));
        FUZZ_CHECK(text.find(Terminator) == text.size() - Terminator.size());
        return;
    }
    FUZZ_CHECK(taken(text.size()) || (text.ends_with("\r\n") && taken(text.size() - 2)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    fuzz::Reads reads(static_cast<std::uint32_t>(data[0]) << 8 | data[1]);
    std::string_view stream = fuzz::AsText(data + 2, size - 2);

    MultilineReply reply;
    // What was appended since the collection was last emptied; unknown (and
    // not compared) while the rest of a cut reply is being skipped.
    std::string received;
    bool tracked = true;
    while (!stream.empty()) {
        const std::string_view chunk = stream.substr(0, reads.Next());
        stream.remove_prefix(chunk.size());
        if (reply.Complete()) {
            received.clear();
            tracked = !reply.RestPending();
        }
        const int before = reply.Complete() ? 0 : reply.Position();
        const int result = CollectMultilineReply(reply, chunk);
        CheckCollection(reply);
        if (result != -1) {
            FUZZ_CHECK(!reply.Complete());
            FUZZ_CHECK(result == reply.Position());
            if (tracked) {
                FUZZ_CHECK(static_cast<std::size_t>(result - before) == chunk.size());
                received.append(chunk);
                FUZZ_CHECK(reply.Text() == received);
            }
            continue;
        }
        FUZZ_CHECK(reply.Complete());
        if (tracked) {
            CheckFinished(reply, received, chunk);
            if (reply.WasCut()) FUZZ_CHECK(reply.Text().size() <= 4094);
        }
        tracked = false;
    }
    if (!reply.Complete()) {
        const bool wasTracked = tracked;
        const std::string before(reply.Text());
        CloseMultilineReply(reply);
        CheckCollection(reply);
        FUZZ_CHECK(reply.Complete() && reply.WasCut());
        if (wasTracked) FUZZ_CHECK(reply.Text() == before || reply.Text() == before + "\r\n");
    }
    return 0;
}
