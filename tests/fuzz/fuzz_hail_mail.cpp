// SPDX-License-Identifier: MIT
// A fetched hail mail (the reply to TOP n 3) and every field read from it:
// ReadHail/ParseHail, the ports, the sender address, the port numbers a copy
// would use, and the hail-log record the entry is stored as. A hail composed
// by this program from the input's parts must read back what was put in.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chat/hail/hail_entry.h"
#include "chat/hail/hail_parse.h"
#include "chat/hail/hail_text.h"
#include "chat/state/hail_argument.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace chat;

bool Fits(const std::string& value, HailEntryField field) {
    return value.size() < field.size && value.find('\0') == std::string::npos;
}

void CheckEntry(const HailEntry& entry) {
    FUZZ_CHECK(Fits(entry.Date, HailDateField) && Fits(entry.Subject, HailSubjectField) &&
               Fits(entry.From, HailFromField) && Fits(entry.ReplyTo, HailReplyToField) &&
               Fits(entry.Ports, HailPortsField) && Fits(entry.Note, HailNoteField));
    FUZZ_CHECK(FitHailEntry(entry) == entry);
    // A record read is the record written.
    const HailEntryBytes bytes = EncodeHailEntry(entry);
    FUZZ_CHECK(DecodeHailEntry(bytes) == entry);

    FUZZ_CHECK(HailSenderAddress(entry.Subject).size() <= entry.Subject.size());
    if (const auto ports = ReadHailPorts(entry.Ports)) {
        for (const std::string* port : {&ports->receive, &ports->transmit, &ports->file}) {
            FUZZ_CHECK(port->size() <= 4);
            if (const auto number = HailPortNumber(*port))
                FUZZ_CHECK(*number >= MinPort && *number <= MaxPort);
        }
    }
}

void CheckFetched(std::string_view fetched) {
    std::array<HailEntry, 3> table{};
    bool legacySeen = false;
    const int slot = ParseHail(fetched, table, 1, legacySeen);
    FUZZ_CHECK(slot == -1 || slot == 1);
    FUZZ_CHECK(table[0] == HailEntry{} && table[2] == HailEntry{});
    if (slot == 1) CheckEntry(table[1]);
    if (slot == -1) FUZZ_CHECK(table[1] == HailEntry{});
    // A slot outside the table stores nothing.
    FUZZ_CHECK(ParseHail(fetched, table, 3, legacySeen) == -1);
    FUZZ_CHECK(ParseHail(fetched, table, -1, legacySeen) == -1);
    FUZZ_CHECK(legacySeen == (fetched.size() > HailSubjectTag.size() &&
                              fetched.find(LegacyHailSubjectTag) != std::string_view::npos));
}

bool HoldsTag(std::string_view text) {
    for (const std::string_view tag :
         {"Date: ", "From: ", "Reply-To: ", "Subject: ", "QL%Ports: ", "QLH%Note: "})
        if (text.find(tag) != std::string_view::npos) return true;
    return false;
}

// A hail this program writes reads back with the sender, ports and note it carries.
void CheckComposed(std::string_view sender, std::string_view note, std::uint32_t seed) {
    std::string subject(HailMarker);
    for (const char c : sender) subject.push_back(c == '\r' || c == '\n' ? ' ' : c);
    // A sender holding a tag would be read as that field: the reader takes
    // each tag's first occurrence.
    if (sender.size() > 512 || HoldsTag(subject)) return;
    HailTextInputs in;
    in.senderAddress = std::string(sender);
    // The ports a hail can carry: 1 to 9999.
    in.receivePort = static_cast<int>(1 + seed % 9999);
    in.transmitPort = static_cast<int>(1 + seed / 7 % 9999);
    in.filePort = static_cast<int>(1 + seed / 13 % 9999);
    in.note = std::string(note);
    in.smtpAddress = "ann@example.org";
    in.date = 1'800'000'000;
    in.messageIdToken = "vantrel.6b49d200.0123456789abcdef";
    const std::string text = BuildHailText(in);

    const HailReading reading = ReadHail(text);
    FUZZ_CHECK(reading.entry.has_value());
    const HailEntry& entry = *reading.entry;
    CheckEntry(entry);
    FUZZ_CHECK(entry.Subject == FitHailField(subject, HailSubjectField));
    FUZZ_CHECK(entry.From == "ann@example.org");
    FUZZ_CHECK(entry.Note == FitHailField(HailNoteLine(note, BareCr::Blank), HailNoteField));
    const auto ports = ReadHailPorts(entry.Ports);
    FUZZ_CHECK(ports.has_value());
    FUZZ_CHECK(HailPortNumber(ports->receive) == in.receivePort);
    FUZZ_CHECK(HailPortNumber(ports->transmit) == in.transmitPort);
    FUZZ_CHECK(HailPortNumber(ports->file) == in.filePort);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::AsText(data, size);
    CheckFetched(input);
    const auto parts = fuzz::Parts(input, 2);
    if (parts[0].size() != input.size()) {
        std::uint32_t seed = 0;
        for (const char c : parts[1]) seed = seed * 31 + static_cast<unsigned char>(c);
        CheckComposed(parts[0], parts[1], seed);
    }
    return 0;
}
