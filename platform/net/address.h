// SPDX-License-Identifier: MIT
#pragma once
// IPv4 addresses: dotted text in both directions and host-name lookup.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace net {

struct Ipv4Address {
    std::uint32_t value = 0;  // host byte order: 127.0.0.1 is 0x7f000001
    bool operator==(const Ipv4Address&) const = default;
};

// The address in dotted form.
std::ostream& operator<<(std::ostream& out, Ipv4Address address);

constexpr Ipv4Address AnyAddress{0};
constexpr Ipv4Address LoopbackAddress{0x7f000001};

// "a.b.c.d".
std::string FormatDotted(Ipv4Address address);

// Exactly four decimal parts of one to three digits, each 0..255, separated by
// single dots, nothing before or after. Leading zeros are decimal ("010" is
// ten), never octal, and no other shorthand ("127.1", "0x7f.0.0.1") is taken.
std::optional<Ipv4Address> ParseDotted(std::string_view text);

// The first IPv4 address of a host name (getaddrinfo); a dotted address is
// taken as it stands. nullopt when the name cannot be resolved.
std::optional<Ipv4Address> ResolveHost(const std::string& name);

}  // namespace net
