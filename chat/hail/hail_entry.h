// SPDX-License-Identifier: MIT
#pragma once
// One hail as read back from the mailbox: the slot of the hail table and the
// record of the hail log file "quillet.log". The record is a file format of
// exactly 4216 bytes; each field holds a zero-terminated text, so a field of
// N bytes keeps at most N - 1 characters. Longer values are cut.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "chat/hail/text_field.h"

namespace chat {

// Stored in the hail log: never move a field.
using HailEntryField = TextField;
inline constexpr HailEntryField HailDateField{0, 80};
inline constexpr HailEntryField HailSubjectField{80, 1024};
inline constexpr HailEntryField HailFromField{1104, 1024};
inline constexpr HailEntryField HailReplyToField{2128, 1024};
inline constexpr HailEntryField HailPortsField{3152, 40};
inline constexpr HailEntryField HailNoteField{3192, 1024};
inline constexpr std::size_t HailEntrySize = 4216;

struct HailEntry {
    std::string Date;
    std::string Subject;
    std::string From;
    std::string ReplyTo;
    std::string Ports;
    std::string Note;
    bool operator==(const HailEntry&) const = default;
};

using HailEntryBytes = std::array<char, HailEntrySize>;

// The value as its field keeps it: cut to size - 1 bytes and ended at the
// first NUL (a NUL would end the stored text anyway).
inline std::string FitHailField(std::string_view value, HailEntryField field) {
    return FitTextField(value, field);
}
// Every field of the entry fitted.
HailEntry FitHailEntry(const HailEntry& entry);

// The record's bytes: each field fitted and zero-filled behind its text, so a
// written record never depends on earlier contents.
HailEntryBytes EncodeHailEntry(const HailEntry& entry);
// Reads a record. A field without a terminator (a damaged file) gives its
// first size - 1 bytes; nothing outside the field is read.
HailEntry DecodeHailEntry(std::span<const char, HailEntrySize> bytes);

}  // namespace chat
