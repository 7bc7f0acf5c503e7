// SPDX-License-Identifier: MIT
// What a mail server sends the preview: a LIST reply, a TOP reply's header
// text, STAT and UIDL replies. Every field stays within its size, a shown
// header value never holds a control character, and a UIDL reply gives a
// whole id or none.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mailcheck/preview/message_table.h"
#include "shared/mail/reply_judging.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool NoControls(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mailcheck;
    const auto parts = fuzz::Parts(fuzz::AsText(data, size), 4);
    static MessageTable table;
    const int index = static_cast<int>(size % MessageTableSize);
    table[index] = {};

    ParseListSize(table, index, parts[0]);
    FUZZ_CHECK(table[index].size.size() < SizeFieldSize);
    ParseHeaderFields(table, index, parts[1]);
    const MessageEntry& entry = table[index];
    FUZZ_CHECK(entry.date.size() < DateFieldSize && entry.subject.size() < SubjectFieldSize &&
               entry.from.size() < FromFieldSize);
    for (const std::string* value : {&entry.date, &entry.subject, &entry.from}) {
        FUZZ_CHECK(NoControls(DisplayHeaderValue(*value)));
    }

    (void)StatTotals(parts[2]);
    const int listed = ListedMessageCount(parts[2]);
    FUZZ_CHECK(listed >= 0 && listed <= MessageTableSize);

    if (const auto uidl = mail::ParseUidlLine(parts[3])) {
        FUZZ_CHECK(!uidl->uid.empty() && uidl->uid.find(" ") == std::string::npos && uidl->number >= 0);
    }

    const std::string text = MessageTextFromTop(parts[1]);
    (void)ViewText(text);
    (void)DisplayMessageText(text);
    return 0;
}
