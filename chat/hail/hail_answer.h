// SPDX-License-Identifier: MIT
#pragma once
// Answering a received hail, without windows: the values a hail offers
// checked as input from a stranger, the ports taken over from it (with the
// crossing rule), and what "~Connect" does in the hail prompt and in the log
// list.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "chat/hail/hail_entry.h"

namespace chat {

// This side's ports.
struct PortTriple {
    int receive = 0;
    int transmit = 0;
    int file = 0;
    bool operator==(const PortTriple&) const = default;
};

// The ports of a hail's Ports value as the sender writes it, "R:r T:t F:f",
// each 1 to 4 digits naming a port from 1 to 9999 (0 names no port); nullopt
// for anything else, "Unknown" included.
std::optional<PortTriple> AnnouncedPorts(std::string_view ports);

// A dotted IPv4 address or a host name (letters, digits and hyphens in dot-
// separated labels of 1-63 characters, no label beginning or ending with a
// hyphen, 253 characters at most).
bool IsHailerAddress(std::string_view address);

// The text with every control character (below 32, and DEL) shown as a
// blank: what a control shows of a value that came in a mail.
std::string Printable(std::string_view text);

// The ports after a hail: they already match when F equals this side's file
// port and either R equals T with R and T equal to this side's receiving and
// transmitting ports, or R differs from T and they are crossed (this side
// receives where the sender transmits). Otherwise R and T are taken as they
// stand when equal, crossed when not, and F as the file port.
struct PortSync {
    bool alreadyMatch = false;
    PortTriple ports;  // this side's ports from now on
};
PortSync SyncPortsFromHail(const PortTriple& announced, const PortTriple& own);

// The ports, the action and the plan in words, so that a failing test says what it got.
std::ostream& operator<<(std::ostream& out, const PortTriple& ports);

// What "~Connect" does with the selected hail.
enum class HailConnectAction {
    Nothing,    // the dialog stays open
    Refuse,     // the hail's address or ports cannot be used: say so, change nothing
    StartCopy,  // a session is active: a second copy with the hail argument
    Connect,    // set the partner address, maybe take over the ports, connect
};
struct HailConnectPlan {
    HailConnectAction action = HailConnectAction::Nothing;
    std::string_view refusal;             // the box's text (Refuse)
    std::string address;                  // the hailer's address (Connect, StartCopy)
    std::optional<PortTriple> syncPorts;  // take these over first (Connect)
    std::string hailArgument;             // address@R@T@F (StartCopy)
};
std::ostream& operator<<(std::ostream& out, HailConnectAction action);
std::ostream& operator<<(std::ostream& out, const HailConnectPlan& plan);

// prompt: the hail prompt (a copy may be started), else the log list.
HailConnectPlan PlanHailConnect(const HailEntry& hail, bool autoSyncChecked, bool connected, bool prompt);

// The line of dialog control 1003: "IP : " + address + "   Ports : " + ports.
std::string HailerLine(const HailEntry& hail);

// The prompt's box when a hail cannot be answered.
inline constexpr std::string_view UnusableHailTitle = "Attention!";
inline constexpr std::string_view UnusableHailText =
    "This hail names no usable address or ports, so no setting was changed and no connection was started.";
inline constexpr std::string_view UnusablePortsText =
    "This hail names a port outside 1 to 9999, so no setting was changed and no connection was started.";
inline constexpr std::string_view HailTooLongText =
    "This hail's address is too long to hand to a second copy of the program, so no copy was started.";

}  // namespace chat
