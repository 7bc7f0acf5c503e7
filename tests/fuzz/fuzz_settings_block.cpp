// SPDX-License-Identifier: MIT
// The settings block "WINPOS" as a damaged or foreign profile may hold it:
// every 240-byte block decodes into the record and encodes back to the same
// bytes; shorter or longer data is what the profile layer hands over cut or
// zero-filled.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "chat/state/settings.h"
#include "chat/state/settings_block.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace chat;
    SettingsBlock block{};
    std::copy_n(data, std::min(size, block.size()), block.begin());

    SettingsRecord record;
    DecodeSettingsBlock(block, record);
    FUZZ_CHECK(EncodeSettingsBlock(record) == block);
    for (std::size_t n = 0; n < SettingsBlockWords; ++n) {
        const std::uint32_t word = static_cast<std::uint32_t>(SettingsBlockWord(record, n).load());
        FUZZ_CHECK(block[4 * n] == (word & 0xFF) && block[4 * n + 3] == word >> 24);
    }

    ApplyBlockDefaults(record, static_cast<std::int32_t>(size));
    SettingsRecord fresh;
    fresh.StartPhrasesAtStartup = static_cast<std::int32_t>(size);
    FUZZ_CHECK(EncodeSettingsBlock(record) == EncodeSettingsBlock(fresh));
    return 0;
}
