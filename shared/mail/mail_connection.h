// SPDX-License-Identifier: MIT
#pragma once
// One connection to a mail server over the cancellable socket, plain or TLS:
// the line link of the programs.
//
// A cancelled connection stays so: every later call, a new Connect too,
// returns Cancelled, so a stop that comes before the worker connects is not
// lost. Host names are looked up before connecting, and that lookup cannot
// be cancelled. Every read waits for the socket to become readable with the
// link's time-out.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/address.h"
#include "platform/net/socket.h"
#include "shared/mail/line_link.h"
#include "shared/mail/mail_status.h"
#include "shared/mail/server_address.h"

namespace mail {

// How a connection uses TLS. Ports 995 and 465 speak TLS from the first byte
// whatever the policy says.
enum class TlsPolicy {
    Never,      // stay in plain text
    IfOffered,  // upgrade with STLS / STARTTLS when the server offers it
    Required,   // upgrade, or end with TlsNotOffered
    Implicit,   // TLS from the first byte on any port
};

// TLS before the first reply: the policy says so, or the port is 995 or 465.
bool StartsWithTls(TlsPolicy policy, int port);

class MailConnection final : public LineLink {
public:
    MailConnection();
    ~MailConnection() override;

    // Resolves the host and connects in plain text. A failed lookup or
    // connect keeps the system's error number in the status.
    MailStatus Connect(const ServerAddress& server) override;
    // The certificate must chain to the system's CA store (OpenSSL's default
    // paths, so SSL_CERT_FILE and SSL_CERT_DIR apply) and name the host that
    // was connected to; otherwise CertificateRejected and the connection is
    // closed.
    MailStatus StartTls() override;
    bool IsTls() const override { return tls_ != nullptr; }
    bool IsOpen() const override { return socket_.IsOpen(); }
    bool IsLoopback() const override;
    MailStatus SendRaw(std::string_view bytes) override;
    void Cancel() override;

protected:
    MailStatus Receive(std::string& bytes) override;
    // Ends the connection (after a TLS close notice when possible).
    void CloseTransport() override;

private:
    struct Tls;
    MailStatus FromIo(net::IoStatus status, const char* doing);
    MailStatus SendWire(std::string_view bytes);
    MailStatus FlushTls();
    MailStatus FeedTls();
    MailStatus TlsError(int sslResult, const char* doing);

    net::CancellableSocket socket_;
    std::unique_ptr<Tls> tls_;
    net::Ipv4Address address_{};  // the address connected to
    std::atomic<bool> cancelled_{false};
};

}  // namespace mail
