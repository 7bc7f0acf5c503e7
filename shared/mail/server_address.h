// SPDX-License-Identifier: MIT
#pragma once
// A mail server setting: "host" or "host:port". Without a port the protocol's
// default applies (110 for POP3, 25 for SMTP).

#include <optional>
#include <string>
#include <string_view>

namespace mail {

inline constexpr int Pop3DefaultPort = 110;
inline constexpr int Pop3TlsPort = 995;  // TLS from the first byte
inline constexpr int SmtpDefaultPort = 25;
inline constexpr int SmtpSubmissionPort = 587;
inline constexpr int SmtpTlsPort = 465;  // TLS from the first byte

struct ServerAddress {
    std::string host;
    int port = 0;
    bool operator==(const ServerAddress&) const = default;
};

// Blanks around the setting are ignored. nullopt for an empty host, a port
// that is not 1..65535 in decimal, or a host containing blanks or ":".
std::optional<ServerAddress> ParseServerAddress(std::string_view setting, int defaultPort);

// True for the ports where TLS starts before the first reply (995, 465).
bool IsImplicitTlsPort(int port);

}  // namespace mail
