// SPDX-License-Identifier: MIT
#include "platform/net/address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <ostream>

namespace net {

// Converts IPv4 addresses between host-order numbers and dotted text, and looks up host names. The
// lookup tries the strict parser first, so a dotted address needs no resolver. Formatting takes
// the highest byte first: 0x7f000001 gives 127.0.0.1.
std::string FormatDotted(Ipv4Address address) {
    const std::uint32_t v = address.value;
    return std::to_string((v >> 24) & 0xff) + '.' + std::to_string((v >> 16) & 0xff) + '.' +
           std::to_string((v >> 8) & 0xff) + '.' + std::to_string(v & 0xff);
}

std::optional<Ipv4Address> ParseDotted(std::string_view text) {
    std::uint32_t result = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return std::nullopt;
            ++pos;
        }
        std::uint32_t value = 0;
        std::size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Stopping at three digits also keeps value at 999 or less, so it cannot overflow
            // before the range check.
            if (++digits > 3) return std::nullopt;
            value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
            ++pos;
        }
        if (digits == 0 || value > 255) return std::nullopt;
        result = (result << 8) | value;
    }
    if (pos != text.size()) return std::nullopt;
    return Ipv4Address{result};
}

std::optional<Ipv4Address> ResolveHost(const std::string& name) {
    if (auto dotted = ParseDotted(name)) return dotted;
    if (name.empty()) return std::nullopt;
    addrinfo hints{};
    // Limits the answer to IPv4, the only kind the result can hold.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) return std::nullopt;
    std::optional<Ipv4Address> found;
    for (const addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addr != nullptr && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sin{};
            // Copied out rather than read through a cast pointer, which avoids alignment and
            // aliasing trouble.
            std::memcpy(&sin, ai->ai_addr, sizeof sin);
            found = Ipv4Address{ntohl(sin.sin_addr.s_addr)};
            break;
        }
    }
    freeaddrinfo(list);
    return found;
}

std::ostream& operator<<(std::ostream& out, Ipv4Address address) { return out << FormatDotted(address); }

}  // namespace net
