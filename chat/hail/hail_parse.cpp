// SPDX-License-Identifier: MIT
#include "chat/hail/hail_parse.h"

#include "chat/hail/hail_text.h"

namespace chat {
namespace {

std::string FieldValue(std::string_view text, std::string_view tag, std::string_view fallback,
                       HailEntryField field) {
    const auto at = text.find(tag);
    if (at == std::string_view::npos) return FitHailField(fallback, field);
    std::string_view rest = text.substr(at + tag.size());
    const auto lineEnd = rest.find('\n');
    // A text that breaks off before the line end still gives a value: everything up to its last
    // character.
    if (lineEnd != std::string_view::npos) rest = rest.substr(0, lineEnd);
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    return FitHailField(rest, field);
}

// The characters up to the next blank (or the end), at most 4 of them, and
// where reading goes on: behind that blank plus skip characters.
std::string TakePort(std::string_view ports, std::size_t& pos, std::size_t skip) {
    if (pos >= ports.size()) return {};
    std::string_view rest = ports.substr(pos);
    const auto blank = rest.find(' ');
    std::string_view value = rest.substr(0, blank);
    // For "R:6667 T:6667 F:21" reading starts at 2 with the blank at 6, so pos becomes 2 + 4 + 1 +
    // 2 = 9, the first digit behind "T:". With no blank left, pos goes to the end and the next
    // call returns an empty port.
    pos = blank == std::string_view::npos ? ports.size() : pos + blank + 1 + skip;
    return std::string(value.substr(0, 4));
}

}  // namespace

HailReading ReadHail(std::string_view fetched) {
    HailReading reading;
    if (fetched.size() <= HailSubjectTag.size()) return reading;
    // Looked for ahead of the checks for our own marker and for the length, because those return
    // early and the caller is to hear of a legacy hail even then.
    reading.legacySeen = fetched.find(LegacyHailSubjectTag) != std::string_view::npos;
    if (fetched.find(HailSubjectTag) == std::string_view::npos) return reading;
    if (fetched.size() > HailTextLimit) return reading;
    HailEntry entry;
    entry.Date = FieldValue(fetched, "Date: ", UnknownValue, HailDateField);
    entry.From = FieldValue(fetched, "From: ", UnknownValue, HailFromField);
    entry.ReplyTo = FieldValue(fetched, "Reply-To: ", NoReplyToValue, HailReplyToField);
    entry.Subject = FieldValue(fetched, "Subject: ", UnknownValue, HailSubjectField);
    entry.Ports = FieldValue(fetched, PortsTag, UnknownValue, HailPortsField);
    entry.Note = FieldValue(fetched, NoteTag, NoNoteValue, HailNoteField);
    // Set only here, so each early return above leaves entry without a value, which is how
    // ParseHail knows that the text is no hail.
    reading.entry = std::move(entry);
    return reading;
}

int ParseHail(std::string_view fetched, std::span<HailEntry> table, int slot, bool& legacyHailSeen) {
    HailReading reading = ReadHail(fetched);
    // The flag is only ever raised, so one variable can collect the answer over a whole run of
    // calls. It is raised before the refusal below, as a legacy hail usually has no entry to
    // store.
    if (reading.legacySeen) legacyHailSeen = true;
    if (!reading.entry || slot < 0 || static_cast<std::size_t>(slot) >= table.size()) return -1;
    table[static_cast<std::size_t>(slot)] = std::move(*reading.entry);
    return slot;
}

std::string HailSenderAddress(std::string_view subject) {
    // The marker is counted off, not compared. A subject no longer than the marker has no address
    // behind it and gives an empty string.
    if (subject.size() <= HailMarker.size()) return {};
    return std::string(subject.substr(HailMarker.size()));
}

std::optional<HailPorts> ReadHailPorts(std::string_view ports) {
    if (ports == UnknownValue) return std::nullopt;
    HailPorts result;
    // Starts behind "R:". The letters themselves are not checked, so the value has to keep this
    // layout.
    std::size_t pos = 2;
    result.receive = TakePort(ports, pos, 2);
    result.transmit = TakePort(ports, pos, 2);
    // The last port has no blank behind it to look for. It takes what is left, at most 4
    // characters.
    if (pos < ports.size()) result.file = std::string(ports.substr(pos, 4));
    return result;
}

}  // namespace chat
