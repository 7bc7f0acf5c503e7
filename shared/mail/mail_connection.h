// SPDX-License-Identifier: MIT
#pragma once
// One connection to a mail server, plain or TLS, read line by line.
//
// The worker that owns the connection makes every call; Cancel() may come
// from any other thread and ends a blocked call at once (Cancelled). A
// cancelled connection stays so: every later call, a new Connect too,
// returns Cancelled, so a stop that comes before the worker connects is not
// lost. Host names are looked up before connecting, and that lookup cannot
// be cancelled. Every read waits for the
// socket to become readable with the connection's time-out. Lines are taken
// up to their LF (a CR before it is dropped), however the bytes were split
// into TCP segments; bytes after a line end stay for the next read.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/socket.h"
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

inline constexpr int DefaultTimeoutMs = 60000;
inline constexpr std::size_t DefaultMaxLine = 8192;

class MailConnection {
public:
    MailConnection();
    ~MailConnection();
    MailConnection(const MailConnection&) = delete;
    MailConnection& operator=(const MailConnection&) = delete;

    void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
    int Timeout() const { return timeoutMs_; }
    // The longest line ReadLine accepts, without its line end.
    void SetMaxLine(std::size_t bytes) { maxLine_ = bytes; }

    // Resolves the host and connects in plain text; a connection still open
    // is closed first.
    MailStatus Connect(const ServerAddress& server);
    // The TLS handshake, now. The certificate must chain to the system's CA
    // store (OpenSSL's default paths, so SSL_CERT_FILE and SSL_CERT_DIR
    // apply) and name the host that was connected to; otherwise
    // CertificateRejected and the connection is closed.
    MailStatus StartTls();
    bool IsTls() const { return tls_ != nullptr; }
    bool IsOpen() const { return socket_.IsOpen(); }
    const ServerAddress& Server() const { return server_; }

    // Sends a command and CR LF. A command containing CR or LF is refused
    // with BadCommand and nothing is sent.
    MailStatus SendLine(std::string_view command);
    MailStatus SendRaw(std::string_view bytes);

    // One line without its line end. A line longer than the maximum is
    // LineTooLong, and the connection is closed (its place in the dialogue
    // is lost).
    MailStatus ReadLine(std::string& line);
    // The same, but an overlong line is cut at `maxLine`, the rest of it is
    // read and dropped, and `cut` is set: for message text, where a long line
    // must not end the exchange.
    MailStatus ReadLineCut(std::string& line, std::size_t maxLine, bool& cut);

    void Cancel();  // from any thread
    // Ends the connection (after a TLS close notice when possible).
    void Close();

private:
    struct Tls;
    // Waits for more received bytes (decrypted when TLS is on) in pending_.
    MailStatus Fill();
    MailStatus FromIo(net::IoStatus status, const char* doing);
    MailStatus SendWire(std::string_view bytes);
    MailStatus FlushTls();
    MailStatus FeedTls();
    MailStatus TlsError(int sslResult, const char* doing);

    net::CancellableSocket socket_;
    std::unique_ptr<Tls> tls_;
    ServerAddress server_;
    std::string pending_;  // received, not yet taken
    int timeoutMs_ = DefaultTimeoutMs;
    std::size_t maxLine_ = DefaultMaxLine;
    std::atomic<bool> cancelled_{false};
};

}  // namespace mail
