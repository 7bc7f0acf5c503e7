// SPDX-License-Identifier: MIT
#pragma once
// Reading a hail back from the head and first lines of a fetched message
// (the reply to a POP3 "TOP n 3"), and taking its values apart.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "chat/hail/hail_entry.h"

namespace chat {

// A fetched text longer than this is not taken as a hail.
inline constexpr std::size_t HailTextLimit = 4096;

inline constexpr std::string_view UnknownValue = "Unknown";
inline constexpr std::string_view NoReplyToValue = "No Reply-To address";
inline constexpr std::string_view NoNoteValue = "No note sent";

struct HailReading {
    bool legacySeen = false;         // the text carries "Subject: &&$~QUILLETMSG~$&&"
    std::optional<HailEntry> entry;  // set when the text is a hail of ours
};

// Each field is the rest of the line behind the first occurrence of its tag
// anywhere in the text ("Date: ", "From: ", "Reply-To: ", "Subject: ",
// "QL%Ports: ", "QLH%Note: "), case-sensitive, without the CR before the LF;
// a missing tag gives the field's default. Values are cut to their fields.
// A text of at most 27 characters, without "Subject: &&$~VANTRELMSG~$&&" or
// longer than 4096 characters is no hail; the legacy marker is noticed in
// every text that carries it.
HailReading ReadHail(std::string_view fetched);

// ReadHail into table[slot]. Returns slot, or -1 when the text is no hail or
// the slot lies outside the table (nothing is stored then). Sets
// legacyHailSeen when the legacy marker was found and leaves it otherwise.
int ParseHail(std::string_view fetched, std::span<HailEntry> table, int slot, bool& legacyHailSeen);

// The sender address: the subject behind its 18-character marker.
std::string HailSenderAddress(std::string_view subject);

// The three ports a hail announces, each at most 4 characters as written.
struct HailPorts {
    std::string receive;
    std::string transmit;
    std::string file;
    bool operator==(const HailPorts&) const = default;
};
// Reads "R:<r> T:<t> F:<f>" by position; none for "Unknown". Parts missing
// from a malformed value come out empty.
std::optional<HailPorts> ReadHailPorts(std::string_view ports);

}  // namespace chat
