// SPDX-License-Identifier: MIT
// The mail checker's settings block as a damaged or foreign profile may hold
// it: a block of exactly 120 bytes is read and written back byte for byte
// (its reserved bytes too); any other size changes nothing. The popup's
// autoclose time made from it stays within its range.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mailcheck/state/checker_settings.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mailcheck;
    const std::string_view bytes = fuzz::AsText(data, size);
    CheckerSettings settings;
    const CheckerSettings defaults;
    const bool read = DecodeCheckerBlock(bytes, settings);
    FUZZ_CHECK(read == (size == CheckerBlockSize));
    if (!read) {
        FUZZ_CHECK(settings == defaults);
        return 0;
    }
    FUZZ_CHECK(EncodeCheckerBlock(settings) == bytes);
    const int autocloseMs = PopupAutocloseMs(settings);
    FUZZ_CHECK(autocloseMs >= 1000 && autocloseMs <= 60000);
    return 0;
}
