// SPDX-License-Identifier: MIT
#include "chat/hail/hail_entry.h"

#include <algorithm>
#include <cstring>

namespace chat {
// Converts a hail between its six strings and the fixed-size log record. Fitting cuts the values
// as storing would, so a fitted entry can be compared with one read back.
HailEntry FitHailEntry(const HailEntry& entry) {
    // The values are matched by position, so their order must follow the members of HailEntry.
    return {FitHailField(entry.Date, HailDateField),   FitHailField(entry.Subject, HailSubjectField),
            FitHailField(entry.From, HailFromField),   FitHailField(entry.ReplyTo, HailReplyToField),
            FitHailField(entry.Ports, HailPortsField), FitHailField(entry.Note, HailNoteField)};
}

HailEntryBytes EncodeHailEntry(const HailEntry& entry) {
    // The braces zero the whole record before the texts go in.
    HailEntryBytes bytes{};
    PutTextField(bytes, HailDateField, entry.Date);
    PutTextField(bytes, HailSubjectField, entry.Subject);
    PutTextField(bytes, HailFromField, entry.From);
    PutTextField(bytes, HailReplyToField, entry.ReplyTo);
    PutTextField(bytes, HailPortsField, entry.Ports);
    PutTextField(bytes, HailNoteField, entry.Note);
    return bytes;
}

HailEntry DecodeHailEntry(std::span<const char, HailEntrySize> bytes) {
    return {TakeTextField(bytes, HailDateField),  TakeTextField(bytes, HailSubjectField),
            TakeTextField(bytes, HailFromField),  TakeTextField(bytes, HailReplyToField),
            TakeTextField(bytes, HailPortsField), TakeTextField(bytes, HailNoteField)};
}

}  // namespace chat
