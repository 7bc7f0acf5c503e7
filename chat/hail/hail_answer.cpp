// SPDX-License-Identifier: MIT
#include "chat/hail/hail_answer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <ostream>

#include "chat/hail/hail_parse.h"
#include "chat/state/hail_argument.h"

namespace chat {
namespace {

// Turns the address and port texts of a received hail into a decision about connecting, accepting
// nothing that fails a strict form check. PlanHailConnect is the centre: it takes the sender's
// address and the announced ports from the entry, refuses unusable ones, and otherwise plans a
// connection or the start of a second copy. SyncPortsFromHail separately works out which ports
// this side should use after a hail. Nothing here connects or changes a setting; results go back
// as values, and the stream operators put them into words.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "<tag><1-4 digits>" at pos, then `end` (a blank, or the end of the text).
std::optional<int> TakePort(std::string_view text, std::size_t& pos, std::string_view tag, bool last) {
    // pos moves forward even when a later check fails, so a caller has to stop at the first
    // nullopt.
    if (text.substr(pos, tag.size()) != tag) return std::nullopt;
    pos += tag.size();
    const std::size_t start = pos;
    int value = 0;
    // Reading ends after four digits, so a fifth one is left standing where a blank or the end is
    // required: "R:12345 " yields 1234, then meets '5' and is refused.
    while (pos < text.size() && IsDigit(text[pos]) && pos - start < 4)
        value = value * 10 + (text[pos++] - '0');
    if (pos == start || value < MinPort || value > MaxPort) return std::nullopt;
    if (last) {
        if (pos != text.size()) return std::nullopt;
    } else {
        if (pos >= text.size() || text[pos] != ' ') return std::nullopt;
        ++pos;
    }
    return value;
}

bool IsDottedAddress(std::string_view address) {
    if (address.empty() || address.size() > 15) return false;
    if (!std::all_of(address.begin(), address.end(), [](char c) { return IsDigit(c) || c == '.'; }))
        return false;
    // inet_pton needs a zero-terminated text, which a string_view does not promise, hence the
    // copy.
    const std::string text(address);
    in_addr parsed{};
    return ::inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

bool IsHostName(std::string_view name) {
    if (name.empty() || name.size() > 253) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = name.find('.', start);
        const std::string_view label = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // An empty label covers a leading dot, a doubled dot and a trailing one: for "a." start
        // becomes 2, the rest is empty and the name is refused.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        if (!std::all_of(label.begin(), label.end(),
                         [](char c) { return IsLetter(c) || IsDigit(c) || c == '-'; }))
            return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

// The Ports value has the sender's form but names a port outside 1..9999.
bool AnnouncedPortsOutOfRange(std::string_view ports) {
    // The same form with every digit run read as a number of any size.
    std::size_t pos = 0;
    // Only the form is tested, so ports within range pass as well. The answer means "out of range"
    // only after AnnouncedPorts has refused the same text.
    for (const std::string_view tag :
         {std::string_view("R:"), std::string_view("T:"), std::string_view("F:")}) {
        if (tag != "R:") {
            if (pos >= ports.size() || ports[pos] != ' ') return false;
            ++pos;
        }
        if (ports.substr(pos, 2) != tag) return false;
        pos += 2;
        if (pos >= ports.size() || !IsDigit(ports[pos])) return false;
        while (pos < ports.size() && IsDigit(ports[pos])) ++pos;
    }
    return pos == ports.size();
}

}  // namespace

std::optional<PortTriple> AnnouncedPorts(std::string_view ports) {
    std::size_t pos = 0;
    const auto r = TakePort(ports, pos, "R:", false);
    if (!r) return std::nullopt;
    const auto t = TakePort(ports, pos, "T:", false);
    if (!t) return std::nullopt;
    const auto f = TakePort(ports, pos, "F:", true);
    if (!f) return std::nullopt;
    return PortTriple{*r, *t, *f};
}

bool IsHailerAddress(std::string_view address) {
    // All digits and dots: only a valid dotted address will do.
    if (!address.empty() &&
        std::all_of(address.begin(), address.end(), [](char c) { return IsDigit(c) || c == '.'; }))
        return IsDottedAddress(address);
    // An empty address also ends up here and is refused. A text such as "1.2.3" never does, though
    // its labels would pass as a host name.
    return IsHostName(address);
}

std::string Printable(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        // Where char is signed, bytes from 128 up would be negative and count as below 32; the
        // cast keeps them, and so UTF-8 text, unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) c = ' ';
    }
    return shown;
}

PortSync SyncPortsFromHail(const PortTriple& announced, const PortTriple& own) {
    const int r = announced.receive;
    const int t = announced.transmit;
    // With R:5000 T:5001 F:5002 announced, own ports of receive 5001, transmit 5000 and file 5002
    // match. Receive 5000 with transmit 5001 does not, as both sides would then send to the wrong
    // port.
    const bool match = announced.file == own.file && ((r == t && r == own.receive && t == own.transmit) ||
                                                      (r != t && t == own.receive && r == own.transmit));
    if (match) return {true, own};
    PortTriple next;
    if (r == t) {
        next.receive = r;
        next.transmit = t;
    } else {
        next.transmit = r;
        next.receive = t;
    }
    next.file = announced.file;
    return {false, next};
}

HailConnectPlan PlanHailConnect(const HailEntry& hail, bool autoSyncChecked, bool connected, bool prompt) {
    HailConnectPlan plan;
    const bool portsUnknown = hail.Ports == UnknownValue;
    // Returning the untouched plan means Nothing. Past this block a connected call is known to
    // have announced ports and automatic taking over switched on.
    if (connected) {
        // The log list does nothing while connected; the prompt starts a copy
        // only when it may take the hailer's ports along.
        if (!prompt || portsUnknown || !autoSyncChecked) return plan;
    }
    const std::string address = HailSenderAddress(hail.Subject);
    const std::optional<PortTriple> ports = AnnouncedPorts(hail.Ports);
    const auto refuse = [&plan](std::string_view why) {
        plan.action = HailConnectAction::Refuse;
        plan.refusal = why;
        return plan;
    };
    if (!IsHailerAddress(address)) return refuse(UnusableHailText);
    // "R:12345 T:1 F:2" has the right form and gets the text about the port range; "R:5 T:6" lacks
    // a part and gets the general one. Unknown ports are no reason to refuse.
    if (!portsUnknown && !ports)
        return refuse(AnnouncedPortsOutOfRange(hail.Ports) ? UnusablePortsText : UnusableHailText);
    plan.address = address;
    // ports holds a value here: unknown ports returned early when connected, and unreadable ones
    // were refused just above.
    if (connected) {
        // Only what the copy will take: it checks its argument by the same rule.
        const std::optional<std::string> argument =
            HailArgumentFor(address, ports->receive, ports->transmit, ports->file);
        if (!argument) return refuse(HailTooLongText);
        plan.action = HailConnectAction::StartCopy;
        plan.hailArgument = *argument;
        return plan;
    }
    plan.action = HailConnectAction::Connect;
    // Without this the connection still goes ahead, with this side's ports left as they are.
    if (!portsUnknown && autoSyncChecked) plan.syncPorts = ports;
    return plan;
}

std::string HailerLine(const HailEntry& hail) {
    // Subject and Ports come from the mail, so the joined line is cleaned as a whole.
    return Printable("IP : " + HailSenderAddress(hail.Subject) + "   Ports : " + hail.Ports);
}

std::ostream& operator<<(std::ostream& out, const PortTriple& ports) {
    return out << "R:" << ports.receive << " T:" << ports.transmit << " F:" << ports.file;
}

std::ostream& operator<<(std::ostream& out, HailConnectAction action) {
    switch (action) {
        case HailConnectAction::Nothing:
            return out << "Nothing";
        case HailConnectAction::Refuse:
            return out << "Refuse";
        case HailConnectAction::StartCopy:
            return out << "StartCopy";
        case HailConnectAction::Connect:
            return out << "Connect";
    }
    // Reached only by a value outside the enumeration, which is shown as its number.
    return out << "HailConnectAction(" << static_cast<int>(action) << ")";
}

std::ostream& operator<<(std::ostream& out, const HailConnectPlan& plan) {
    out << plan.action;
    if (!plan.refusal.empty()) out << " \"" << plan.refusal << "\"";
    if (!plan.address.empty()) out << " to " << plan.address;
    if (plan.syncPorts) out << " taking over " << *plan.syncPorts;
    if (!plan.hailArgument.empty()) out << " with -HN" << plan.hailArgument;
    return out;
}

}  // namespace chat
