// SPDX-License-Identifier: MIT
#include "chat/hail/hail_entry.h"

#include <algorithm>
#include <cstring>

namespace chat {
namespace {

void Put(HailEntryBytes& bytes, HailEntryField field, std::string_view value) {
    const std::string fitted = FitHailField(value, field);
    std::memcpy(bytes.data() + field.offset, fitted.data(), fitted.size());
}

std::string Take(std::span<const char, HailEntrySize> bytes, HailEntryField field) {
    return FitHailField(std::string_view(bytes.data() + field.offset, field.size), field);
}

}  // namespace

std::string FitHailField(std::string_view value, HailEntryField field) {
    value = value.substr(0, field.size - 1);
    return std::string(value.substr(0, value.find('\0')));
}

HailEntry FitHailEntry(const HailEntry& entry) {
    return {FitHailField(entry.Date, HailDateField),   FitHailField(entry.Subject, HailSubjectField),
            FitHailField(entry.From, HailFromField),   FitHailField(entry.ReplyTo, HailReplyToField),
            FitHailField(entry.Ports, HailPortsField), FitHailField(entry.Note, HailNoteField)};
}

HailEntryBytes EncodeHailEntry(const HailEntry& entry) {
    HailEntryBytes bytes{};
    Put(bytes, HailDateField, entry.Date);
    Put(bytes, HailSubjectField, entry.Subject);
    Put(bytes, HailFromField, entry.From);
    Put(bytes, HailReplyToField, entry.ReplyTo);
    Put(bytes, HailPortsField, entry.Ports);
    Put(bytes, HailNoteField, entry.Note);
    return bytes;
}

HailEntry DecodeHailEntry(std::span<const char, HailEntrySize> bytes) {
    return {Take(bytes, HailDateField),    Take(bytes, HailSubjectField), Take(bytes, HailFromField),
            Take(bytes, HailReplyToField), Take(bytes, HailPortsField),   Take(bytes, HailNoteField)};
}

}  // namespace chat
