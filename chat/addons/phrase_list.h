// SPDX-License-Identifier: MIT
#pragma once
// The phrase list: 100 records of one favourite phrase each, stored whole in
// "phr.dat" (exactly 50400 bytes, the records in index order, no header). A
// record's Slot is its own index while it is in use and -1 when it is empty.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace chat {

// Stored in "phr.dat": never move a field.
inline constexpr std::size_t PhraseSlotOffset = 0;  // signed 32-bit little-endian
inline constexpr std::size_t PhraseTextOffset = 4;
inline constexpr std::size_t PhraseTextSize = 500;  // terminator included: at most 499 characters
inline constexpr std::size_t PhraseRecordSize = 504;
inline constexpr std::size_t PhraseListCount = 100;
inline constexpr std::size_t PhraseListFileSize = PhraseRecordSize * PhraseListCount;  // 50400
inline constexpr const char* PhraseListFileName = "phr.dat";
inline constexpr std::int32_t EmptyPhraseSlot = -1;
// The list shows each phrase by its first characters only.
inline constexpr std::size_t ShownPhraseLength = 80;

struct PhraseRecord {
    std::int32_t Slot = EmptyPhraseSlot;
    std::string Text;
    bool operator==(const PhraseRecord&) const = default;
};

using PhraseList = std::array<PhraseRecord, PhraseListCount>;
using PhraseRecordBytes = std::array<char, PhraseRecordSize>;

// A record is in use, and listed, when its Slot is an index of the list;
// every other value (-1, or what a damaged file holds) marks it free.
bool PhraseInUse(const PhraseRecord& record);
// The text as the record keeps it: at most 499 characters, ended at a NUL.
std::string FitPhrase(std::string_view text);
// The list box's text of a phrase: its first 80 characters.
std::string ShownPhrase(std::string_view text);

PhraseRecordBytes EncodePhraseRecord(const PhraseRecord& record);
// A text without a terminator gives its first 499 bytes.
PhraseRecord DecodePhraseRecord(std::span<const char, PhraseRecordSize> bytes);

void ClearPhraseList(PhraseList& list);
// Exactly 50400 bytes.
std::string EncodePhraseList(const PhraseList& list);
// Takes the whole records at the start of bytes (at most 100); records the
// bytes do not reach, and a trailing partial record, stay as they were.
std::size_t DecodePhraseList(std::string_view bytes, PhraseList& list);

// Reads up to 50400 bytes of the file into the list; a missing or
// unreadable file leaves it unchanged (false).
bool LoadPhraseList(const std::string& fileName, PhraseList& list);
// Writes the 50400 bytes to a new file beside fileName (mode 0600) and
// renames it over fileName; false, with the old file intact, on failure.
bool SavePhraseList(const std::string& fileName, const PhraseList& list);

// The record a new phrase takes: record 0 when it is free, else the first
// free record from index 1 on; none when all 100 are in use.
std::optional<std::size_t> ChooseFreePhrase(const PhraseList& list);
// Puts the phrase into the chosen record and sets its Slot to its index;
// nothing changes when the list is full.
std::optional<std::size_t> AddPhrase(PhraseList& list, std::string_view text);

inline constexpr const char* PhraseListFullTitle = "Attention!";
inline constexpr const char* PhraseListFullText =
    "The phrase list is full (100 phrases). Delete a phrase before adding a new one.";

}  // namespace chat
