// SPDX-License-Identifier: MIT
// Multi-line replies (the answers to TOP, LIST, UIDL, CAPA) arriving in reads
// of any length, one after another, read by the one reader with small limits:
// what it keeps stays within them and is whole lines, the outcome does not
// depend on how the bytes were split, and a reply over the total closes the
// connection.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/mail/multiline_reply.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stream_link.h"

namespace {

constexpr mail::MultilineLimits Limits{64, 512, 8192};

struct Read {
    mail::MailError error;
    mail::MultilineReply reply;
};

Read Next(mail::LineLink& link) {
    Read read;
    read.error = mail::ReadMultilineReply(link, Limits, read.reply).error;
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint32_t seed = static_cast<std::uint32_t>(data[0]) << 8 | data[1];
    const std::string_view stream = fuzz::AsText(data + 2, size - 2);

    // The same bytes in reads of the seed's lengths, and all in one read.
    fuzz::StreamLink split(stream, seed);
    fuzz::StreamLink whole(stream, 0, true, true);
    split.Connect({"127.0.0.1", 110});
    whole.Connect({"127.0.0.1", 110});
    for (;;) {
        const Read a = Next(split);
        const Read b = Next(whole);
        FUZZ_CHECK(a.error == b.error);
        FUZZ_CHECK(a.reply.text == b.reply.text && a.reply.cut == b.reply.cut &&
                   a.reply.received == b.reply.received);
        const std::string& text = a.reply.text;
        FUZZ_CHECK(text.size() <= Limits.keep);
        FUZZ_CHECK(text.empty() || text.ends_with("\r\n"));
        FUZZ_CHECK(a.reply.received >= text.size() / 2);
        if (a.error == mail::MailError::ReplyTooLong) FUZZ_CHECK(!split.IsOpen() && !whole.IsOpen());
        if (a.error != mail::MailError::None) break;
        FUZZ_CHECK(a.reply.received <= Limits.total);
    }
    return 0;
}
