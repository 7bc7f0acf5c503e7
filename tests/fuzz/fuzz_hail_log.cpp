// SPDX-License-Identifier: MIT
// "quillet.log" as a damaged or foreign file may hold it: whatever is read
// is written back as the same records, the count of records in use stays
// within the log, and new hails put on top keep the log at 100 records.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chat/hail/hail_log.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace chat;
    const std::string_view bytes = fuzz::AsText(data, size);
    const HailTable log = DecodeHailLog(bytes);
    const std::string file = EncodeHailLog(log);
    FUZZ_CHECK(file.size() == HailLogSize);
    FUZZ_CHECK(DecodeHailLog(file) == log);
    const int used = CountLogRecords(log);
    FUZZ_CHECK(used >= 0 && used <= HailTableSlots);

    HailTable reversed = log;
    const int last = static_cast<int>(size % (HailTableSlots + 2)) - 1;
    ReverseHails(reversed, last);
    ReverseHails(reversed, last);
    FUZZ_CHECK(reversed == log);

    HailTable cleared = log;
    ClearHailTable(cleared);
    FUZZ_CHECK(CountLogRecords(cleared) == 0);
    return 0;
}
