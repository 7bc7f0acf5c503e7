// SPDX-License-Identifier: MIT
#include "chat/addons/phrase_list.h"

#include <algorithm>
#include <iterator>

#include "platform/files/private_file.h"

namespace chat {

bool PhraseInUse(const PhraseRecord& record) {
    return record.Slot >= 0 && static_cast<std::size_t>(record.Slot) < PhraseListCount;
}

std::string FitPhrase(std::string_view text) {
    // At most 499 bytes remain, so a record's 500-byte text field has room for the terminator. A
    // shorter text passes whole, since substr stops at its end.
    text = text.substr(0, PhraseTextSize - 1);
    return std::string(text.substr(0, text.find('\0')));
}

std::string ShownPhrase(std::string_view text) { return std::string(text.substr(0, ShownPhraseLength)); }

PhraseRecordBytes EncodePhraseRecord(const PhraseRecord& record) {
    // The zeroed array supplies the terminator and fills the rest of the text field.
    PhraseRecordBytes bytes{};
    // Going through an unsigned type keeps the shifts well defined for negative slots: -1 is
    // stored as FF FF FF FF, and 5 as 05 00 00 00.
    const auto slot = static_cast<std::uint32_t>(record.Slot);
    for (std::size_t i = 0; i < 4; ++i)
        bytes[PhraseSlotOffset + i] = static_cast<char>((slot >> (8 * i)) & 0xFF);
    const std::string text = FitPhrase(record.Text);
    std::copy(text.begin(), text.end(), bytes.begin() + PhraseTextOffset);
    return bytes;
}

PhraseRecord DecodePhraseRecord(std::span<const char, PhraseRecordSize> bytes) {
    std::uint32_t slot = 0;
    // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended and setting
    // the higher bits of slot.
    for (std::size_t i = 0; i < 4; ++i)
        slot |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[PhraseSlotOffset + i]))
                << (8 * i);
    PhraseRecord record;
    record.Slot = static_cast<std::int32_t>(slot);
    record.Text = FitPhrase(std::string_view(bytes.data() + PhraseTextOffset, PhraseTextSize));
    return record;
}

void ClearPhraseList(PhraseList& list) {
    for (auto& record : list) record = PhraseRecord{};
}

std::string EncodePhraseList(const PhraseList& list) {
    std::string bytes;
    bytes.reserve(PhraseListFileSize);
    for (const auto& record : list) {
        const PhraseRecordBytes one = EncodePhraseRecord(record);
        bytes.append(one.data(), one.size());
    }
    return bytes;
}

std::size_t DecodePhraseList(std::string_view bytes, PhraseList& list) {
    // Division drops a partial record: 1200 bytes hold two whole records of 504, and the last 192
    // bytes are ignored.
    const std::size_t whole = std::min(bytes.size() / PhraseRecordSize, PhraseListCount);
    for (std::size_t i = 0; i < whole; ++i) {
        list[i] = DecodePhraseRecord(
            std::span<const char, PhraseRecordSize>(bytes.data() + i * PhraseRecordSize, PhraseRecordSize));
    }
    return whole;
}

bool LoadPhraseList(const std::string& fileName, PhraseList& list) {
    std::string bytes;
    if (files::ReadFileHead(fileName, PhraseListFileSize, bytes) != files::ReadResult::Read) return false;
    // The count is not used, so a file shorter than the list still loads; a caller that wants no
    // leftovers clears the list first.
    DecodePhraseList(bytes, list);
    return true;
}

bool SavePhraseList(const std::string& fileName, const PhraseList& list) {
    return files::ReplacePrivateFile(fileName, EncodePhraseList(list), fileName + ".XXXXXX");
}

std::optional<std::size_t> ChooseFreePhrase(const PhraseList& list) {
    // The search runs in index order, so a gap left by a deletion is filled before later records:
    // slots 0, 1, -1, 3 give index 2.
    const auto free =
        std::find_if(list.begin(), list.end(), [](const PhraseRecord& r) { return !PhraseInUse(r); });
    if (free == list.end()) return std::nullopt;
    return static_cast<std::size_t>(std::distance(list.begin(), free));
}

std::optional<std::size_t> AddPhrase(PhraseList& list, std::string_view text) {
    const std::optional<std::size_t> index = ChooseFreePhrase(list);
    if (!index) return std::nullopt;
    // The whole record is replaced, so no text of a deleted phrase survives, and the Slot equals
    // the index, as PhraseInUse needs for listing it.
    list[*index] = PhraseRecord{static_cast<std::int32_t>(*index), FitPhrase(text)};
    return index;
}

}  // namespace chat
