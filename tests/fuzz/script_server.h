// SPDX-License-Identifier: MIT
#pragma once
// A mail server that answers with the fuzz input: one listening socket on
// 127.0.0.1 for the whole run; each client gets the script's bytes, then the
// end of the server's side, and is read until it closes.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

// One listening socket for the whole run.
class ScriptServer {
public:
    ScriptServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        FUZZ_CHECK(fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                   ::listen(fd_, 4) == 0 &&
                   ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        port_ = ntohs(address.sin_port);
    }
    ~ScriptServer() { ::close(fd_); }
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }

    // Serves one client: sends the script, ends its side, reads until the client closes.
    void Serve(std::string_view script) const {
        // A client that never connects must not hang the run.
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, 10000) != 1) return;
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        while (!script.empty()) {
            const ssize_t sent = ::send(client, script.data(), script.size(), MSG_NOSIGNAL);
            if (sent <= 0) break;
            script.remove_prefix(static_cast<std::size_t>(sent));
        }
        ::shutdown(client, SHUT_WR);
        char buffer[4096];
        while (::recv(client, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(client);
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace fuzz
