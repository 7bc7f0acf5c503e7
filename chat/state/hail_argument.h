// SPDX-License-Identifier: MIT
#pragma once
// The hail argument: address, receiving port, transmitting port and file port
// joined by "@", as "10.0.0.2@6667@6668@21". A copy started to answer a hail
// gets it as "-HN" followed by that text.

#include <atomic>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "shared/shared_text.h"

namespace chat {

// The hail dialogs fill HailArgument before they start a copy with it. Parsing
// a "-HN" argument overwrites it with the address field (HailArgAddress is the
// same buffer) and fills the three port texts.
inline SharedText HailArgument{260};
inline SharedText& HailArgAddress = HailArgument;
inline SharedText HailArgReceivePort{260};
inline SharedText HailArgTransmitPort{260};
inline SharedText HailArgFilePort{260};
// 1 when the fields hold a complete hail argument from this run's "-HN"; the
// connection to the hailer is only tried then, so that a damaged argument
// never replaces the stored partner address and ports with empty values.
inline std::atomic<int> HailArgValid{0};

struct HailFields {
    std::string Address;
    std::string ReceivePort;
    std::string TransmitPort;
    std::string FilePort;

    bool operator==(const HailFields&) const = default;
};
// {"address", "receive", "transmit", "file"}, so that a failing test says what it got.
std::ostream& operator<<(std::ostream& out, const HailFields& fields);

// Ports a hail may name: 1 to 9999 (the port dialog's range; 0 names no
// port: a listener bound to it would take any free port).
inline constexpr int MinPort = 1;
inline constexpr int MaxPort = 9999;
// The port that a port field of a hail names: its leading decimal digits as a
// number ("6667x" names 6667). nullopt when the field does not begin with a
// digit (it would convert to port 0) or the number lies outside MinPort..MaxPort.
std::optional<int> HailPortNumber(std::string_view field);

// A copy started for a hail gets "-HN" + the hail argument as one argument of
// at most MaxHailArgument characters (the buffers hold 260 bytes).
inline constexpr std::string_view HailArgumentPrefix = "-HN";
inline constexpr std::size_t MaxHailArgument = 259;

// Texts with characters below 32 or DEL are refused as hail arguments.
bool HasControlCharacters(std::string_view text);

// Splits a whole "-HN" argument (still beginning with "-HN"; its first three
// characters are skipped, whatever they are). nullopt when it is to be
// ignored: shorter than 3 or over 259 characters, not exactly three "@" after
// the first three characters, a control character, an empty address, or a
// port field that names no port (see HailPortNumber). Any text gives one of
// these two results.
std::optional<HailFields> SplitHailArgument(std::string_view argument);

// The hail argument address@R@T@F for a copy, or nullopt when the copy would
// refuse it (SplitHailArgument of "-HN" and the text): whoever starts a copy
// for a hail asks this first, so the limit is kept in this one place.
std::optional<std::string> HailArgumentFor(std::string_view address, int receivePort, int transmitPort,
                                           int filePort);

// Stores a split argument in the shared fields and sets HailArgValid; an
// argument that is ignored leaves the fields as they were and clears it.
void StoreHailFields(const std::optional<HailFields>& fields);
// SplitHailArgument, then StoreHailFields.
void ParseHailArgument(std::string_view argument);

}  // namespace chat
