// SPDX-License-Identifier: MIT
// "phr.dat" as a damaged or foreign file may hold it: a record read is the
// record written, the whole list reads back the same, and a new phrase goes
// into a free record or finds the list full.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "chat/addons/phrase_list.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace chat;
    const std::string_view bytes = fuzz::AsText(data, size);
    PhraseList list;
    ClearPhraseList(list);
    const std::size_t read = DecodePhraseList(bytes, list);
    FUZZ_CHECK(read == std::min(size / PhraseRecordSize, PhraseListCount));

    for (const PhraseRecord& record : list) {
        FUZZ_CHECK(record.Text.size() < PhraseTextSize && record.Text.find('\0') == std::string::npos);
        FUZZ_CHECK(ShownPhrase(record.Text).size() <= ShownPhraseLength);
        const PhraseRecordBytes again = EncodePhraseRecord(record);
        FUZZ_CHECK(DecodePhraseRecord(std::span<const char, PhraseRecordSize>(again)) == record);
    }

    const std::string file = EncodePhraseList(list);
    FUZZ_CHECK(file.size() == PhraseListFileSize);
    PhraseList reread;
    ClearPhraseList(reread);
    FUZZ_CHECK(DecodePhraseList(file, reread) == PhraseListCount);
    FUZZ_CHECK(reread == list);

    const auto free = ChooseFreePhrase(list);
    const auto added = AddPhrase(list, bytes.substr(0, 600));
    FUZZ_CHECK(added == free);
    if (added) {
        FUZZ_CHECK(PhraseInUse(list[*added]) && list[*added].Slot == static_cast<std::int32_t>(*added));
        FUZZ_CHECK(list[*added].Text == FitPhrase(bytes.substr(0, 600)));
    }
    return 0;
}
