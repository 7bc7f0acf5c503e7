// SPDX-License-Identifier: MIT
#include "chat/hail/hail_log.h"

#include <algorithm>
#include <span>

#include "chat/hail/hail_parse.h"
#include "platform/files/private_file.h"

namespace chat {

void ClearHailTable(HailTable& table) {
    for (HailEntry& slot : table) {
        slot.Date.clear();
        slot.Subject.clear();
        slot.From.clear();
        slot.ReplyTo.clear();
    }
}

void ReverseHails(HailTable& table, int last) {
    if (last <= 0) return;
    // An index past the table would let the reversal run beyond the array, so it is held at the
    // final slot, 99.
    const int end = std::min(last, HailTableSlots - 1);
    // The end iterator is exclusive, hence the + 1: with last = 2, slots 0 and 2 change places and
    // slot 1 stays.
    std::reverse(table.begin(), table.begin() + end + 1);
}

int CountLogRecords(const HailTable& log) {
    int n = 0;
    while (n < HailTableSlots && !log[static_cast<std::size_t>(n)].Date.empty()) ++n;
    return n;
}

std::string EncodeHailLog(const HailTable& log) {
    std::string bytes;
    bytes.reserve(HailLogSize);
    for (const HailEntry& entry : log) {
        // Unused entries are encoded too, so the log has its full size however few hails it holds.
        const HailEntryBytes record = EncodeHailEntry(entry);
        bytes.append(record.data(), record.size());
    }
    return bytes;
}

HailTable DecodeHailLog(std::string_view bytes) {
    HailTable log{};
    // The division drops a record that is cut off: 10000 bytes hold two whole records of 4216, and
    // the remaining 1568 bytes are ignored.
    const std::size_t whole = std::min(bytes.size() / HailEntrySize, log.size());
    for (std::size_t i = 0; i < whole; ++i)
        log[i] = DecodeHailEntry(
            std::span<const char, HailEntrySize>(bytes.data() + i * HailEntrySize, HailEntrySize));
    return log;
}

int AppendHailLog(const std::string& fileName, const HailTable& table, int last) {
    // last is an index and k a count: -1 gives 0 new hails, and anything past 99 gives 100.
    const int k = std::clamp(last + 1, 0, HailTableSlots);
    HailTable old{};
    std::string bytes;
    if (files::ReadFileHead(fileName, HailLogSize, bytes) == files::ReadResult::Read)
        old = DecodeHailLog(bytes);
    // Room left under the new hails: with k = 3 and 99 old records, 97 are kept and the two oldest
    // fall off the end.
    const int keep = std::min(CountLogRecords(old), HailTableSlots - k);

    HailTable log{};
    for (int i = 0; i < k; ++i) {
        HailEntry entry = FitHailEntry(table[static_cast<std::size_t>(i)]);
        if (entry.Date.empty()) entry.Date = UnknownValue;
        log[static_cast<std::size_t>(i)] = std::move(entry);
    }
    for (int i = 0; i < keep; ++i) log[static_cast<std::size_t>(k + i)] = old[static_cast<std::size_t>(i)];
    return files::ReplacePrivateFile(fileName, EncodeHailLog(log), fileName + ".XXXXXX") ? 1 : -1;
}

int ReadHailLog(const std::string& fileName, HailTable& log) {
    std::string bytes;
    // A failed read returns before log is assigned, so the caller's table keeps what it held.
    if (files::ReadFileHead(fileName, HailLogSize, bytes) != files::ReadResult::Read) return -1;
    log = DecodeHailLog(bytes);
    return 1;
}

}  // namespace chat
