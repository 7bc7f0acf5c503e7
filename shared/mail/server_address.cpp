// SPDX-License-Identifier: MIT
#include "shared/mail/server_address.h"

namespace mail {

namespace {

// Turns a server setting into a host and a port, or into nullopt when a part is unusable. The text
// is trimmed and split at the first colon, then the port and the host's characters are checked.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<ServerAddress> ParseServerAddress(std::string_view setting, int defaultPort) {
    setting = Trim(setting);
    std::string_view host = setting;
    int port = defaultPort;
    if (const auto colon = setting.find(':'); colon != std::string_view::npos) {
        host = setting.substr(0, colon);
        const std::string_view digits = setting.substr(colon + 1);
        // Five digits at most keep the sum inside an int: "99999" still converts and then fails
        // the range check below. A second colon, as in "a:1:2", lands among the digits and is
        // refused.
        if (digits.empty() || digits.size() > 5) return std::nullopt;
        port = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            port = port * 10 + (c - '0');
        }
    }
    if (host.empty() || port < 1 || port > 65535) return std::nullopt;
    for (const char c : host) {
        if (c == ' ' || c == '\t' || c == ':' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    }
    return ServerAddress{std::string(host), port};
}

bool IsImplicitTlsPort(int port) { return port == Pop3TlsPort || port == SmtpTlsPort; }

}  // namespace mail
