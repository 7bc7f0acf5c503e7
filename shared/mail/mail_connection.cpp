// SPDX-License-Identifier: MIT
#include "shared/mail/mail_connection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/net/address.h"

namespace mail {

namespace {

// SSL_set_tlsext_host_name is a macro with a C cast; this is the call it makes.
long SetServerNameIndication(SSL* ssl, const std::string& host) {
    // The cast drops const only to fit the macro's old signature. SSL_ctrl copies the name into
    // the SSL object, so `host` need not outlive the call.
    return SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                    const_cast<char*>(host.c_str()));
}

// Size of the stack buffer for one read from the socket, a memory buffer or SSL_read. Larger
// amounts take several rounds of the calling loop.
constexpr std::size_t ReceiveChunk = 4096;

// Takes the oldest entry of this thread's OpenSSL error queue, then empties the queue, because a
// leftover entry would mislead a later SSL_get_error. An empty queue gives an empty string, which
// TlsError uses to leave the detail out.
std::string LastOpenSslError() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return {};
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    return text.data();
}

}  // namespace

// TLS runs over two memory buffers: what OpenSSL wants to send is taken from
// `toWire` and sent on the cancellable socket, and what the socket receives
// is put into `fromWire`. So every wait stays in the socket's poll, where a
// cancel or the time-out ends it.
struct MailConnection::Tls {
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    BIO* fromWire = nullptr;  // owned by ssl
    BIO* toWire = nullptr;    // owned by ssl
    // The null checks let StartTls return early with a half-built Tls. SSL_free also frees both
    // memory buffers, but only once SSL_set_bio has attached them.
    ~Tls() {
        if (ssl != nullptr) SSL_free(ssl);
        if (context != nullptr) SSL_CTX_free(context);
    }
};

bool StartsWithTls(TlsPolicy policy, int port) {
    return policy == TlsPolicy::Implicit || IsImplicitTlsPort(port);
}

MailConnection::MailConnection() = default;

// The base class destructor could no longer reach this override through a virtual call, so the
// transport is closed here, while socket_ and tls_ still exist.
MailConnection::~MailConnection() { CloseTransport(); }

bool MailConnection::IsLoopback() const { return socket_.IsOpen() && (address_.value >> 24) == 127; }

// Turns a socket result into a status. It must directly follow the socket call that failed, since
// the NetworkFailed text is made from the errno that call left behind.
MailStatus MailConnection::FromIo(net::IoStatus status, const char* doing) {
    const int error = errno;  // before anything else can change it
    const std::string where = ServerName();
    switch (status) {
        case net::IoStatus::Ok:
            return MailStatus::Ok();
        case net::IoStatus::Cancelled:
            return MailStatus::Fail(MailError::Cancelled, "The exchange with " + where + " was stopped.");
        case net::IoStatus::TimedOut:
            return MailStatus::Fail(MailError::TimedOut,
                                    "The mail server " + where + " did not answer in time (" + doing + ").");
        case net::IoStatus::Closed:
            return MailStatus::Fail(MailError::ConnectionClosed,
                                    "The mail server " + where + " closed the connection (" + doing + ").");
        case net::IoStatus::Failed:
            break;
    }
    return MailStatus::Fail(MailError::NetworkFailed, std::string("The connection to ") + where +
                                                          " failed (" + doing + "): " + std::strerror(error));
}

MailStatus MailConnection::Connect(const ServerAddress& server) {
    Close();
    // Set before the first possible failure. StartTls later checks the certificate against this
    // host name, not against the resolved address.
    server_ = server;
    // Stays empty until the connect has succeeded, so IsLoopback cannot answer for the previous
    // server.
    address_ = {};
    if (cancelled_) return FromIo(net::IoStatus::Cancelled, "connecting");
    // A lookup can fail without setting errno. Clearing it first makes systemError 0 in that case
    // instead of a number left by some earlier call.
    errno = 0;
    const std::optional<net::Ipv4Address> address = net::ResolveHost(server.host);
    if (!address) {
        MailStatus failed = MailStatus::Fail(MailError::HostNotFound,
                                             "The mail server name \"" + server.host + "\" is not known.");
        failed.systemError = errno;
        return failed;
    }
    if (!socket_.Open()) return FromIo(net::IoStatus::Failed, "opening a socket");
    // Opening clears the socket's own cancel, so a Cancel() that came first
    // is honoured here.
    if (cancelled_) {
        socket_.Close();
        return FromIo(net::IoStatus::Cancelled, "connecting");
    }
    const net::IoStatus status = socket_.Connect(*address, server.port, Timeout());
    if (status == net::IoStatus::Failed) {
        // Saved before Close, which may change errno.
        const int error = errno;
        socket_.Close();
        MailStatus failed =
            MailStatus::Fail(MailError::ConnectFailed, "No connection to the mail server " + ServerName() +
                                                           ": " + std::strerror(error));
        failed.systemError = error;
        return failed;
    }
    if (status != net::IoStatus::Ok) {
        MailStatus failed = FromIo(status, "connecting");
        // An expired wait leaves no error number of its own, so the matching one is filled in. A
        // cancelled connect keeps 0.
        if (status == net::IoStatus::TimedOut) failed.systemError = ETIMEDOUT;
        socket_.Close();
        return failed;
    }
    address_ = *address;
    return MailStatus::Ok();
}

// Puts bytes on the socket as they are: plain text without TLS, finished TLS records when called
// from FlushTls.
MailStatus MailConnection::SendWire(std::string_view bytes) {
    return FromIo(socket_.SendAll(bytes, Timeout()), "sending");
}

// Moves everything OpenSSL has queued in `toWire` to the socket. With 10000 bytes queued the
// rounds carry 4096, 4096 and 1808 bytes, and the next read finds the buffer empty and ends the
// loop with Ok.
MailStatus MailConnection::FlushTls() {
    std::array<char, ReceiveChunk> buffer{};
    for (;;) {
        const int n = BIO_read(tls_->toWire, buffer.data(), static_cast<int>(buffer.size()));
        if (n <= 0) return MailStatus::Ok();
        if (MailStatus sent = SendWire({buffer.data(), static_cast<std::size_t>(n)}); !sent) return sent;
    }
}

// Does one socket read and hands the bytes to OpenSSL. They may hold less than a whole TLS record,
// so callers retry their SSL call in a loop. Callers flush first: otherwise the server could be
// waiting for queued bytes while this side waits for its answer.
MailStatus MailConnection::FeedTls() {
    std::array<char, ReceiveChunk> buffer{};
    std::size_t received = 0;
    const net::IoStatus status = socket_.Receive(buffer.data(), buffer.size(), received, Timeout());
    if (status != net::IoStatus::Ok) return FromIo(status, "waiting for a reply");
    // A partial write would leave a gap in the TLS stream, so it ends the exchange.
    if (BIO_write(tls_->fromWire, buffer.data(), static_cast<int>(received)) != static_cast<int>(received)) {
        return MailStatus::Fail(MailError::TlsFailed,
                                "The encrypted connection to " + ServerName() + " failed.");
    }
    return MailStatus::Ok();
}

// Explains a failed SSL call. It needs the result of the latest call on this SSL object. A close
// notice from the server counts as ConnectionClosed; other kinds become TlsFailed.
MailStatus MailConnection::TlsError(int sslResult, const char* doing) {
    // Comes before LastOpenSslError, because SSL_get_error looks at the error queue which that
    // function empties.
    const int kind = SSL_get_error(tls_->ssl, sslResult);
    if (kind == SSL_ERROR_ZERO_RETURN) return FromIo(net::IoStatus::Closed, doing);
    const std::string detail = LastOpenSslError();
    return MailStatus::Fail(MailError::TlsFailed, "The encrypted connection to " + ServerName() +
                                                      " failed (" + doing +
                                                      (detail.empty() ? "" : ": " + detail) + ").");
}

// Builds the TLS objects in a local first, so tls_ stays null if the set-up fails, then runs the
// handshake by alternating SSL_connect, FlushTls and FeedTls. The server must be ready for TLS:
// from the first byte, or after accepting STLS. A second call on an encrypted connection returns
// Ok without a new handshake.
MailStatus MailConnection::StartTls() {
    if (!socket_.IsOpen()) return FromIo(net::IoStatus::Closed, "starting TLS");
    if (tls_) return MailStatus::Ok();
    // Whatever arrived in plain text behind the server's go-ahead was not
    // protected: it must not be read later as if it had come over TLS.
    DropPending();
    // Old entries in this thread's queue would make SSL_get_error misjudge the handshake calls
    // below.
    ERR_clear_error();
    auto tls = std::make_unique<Tls>();
    tls->context = SSL_CTX_new(TLS_client_method());
    if (tls->context == nullptr) {
        return MailStatus::Fail(MailError::TlsFailed, "TLS is not available: " + LastOpenSslError());
    }
    SSL_CTX_set_min_proto_version(tls->context, TLS1_2_VERSION);
    // With this mode and no callback, a certificate that fails the check ends the handshake inside
    // SSL_connect.
    SSL_CTX_set_verify(tls->context, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(tls->context) != 1) {
        return MailStatus::Fail(MailError::TlsFailed, "The system's certificate store cannot be read.");
    }
    tls->ssl = SSL_new(tls->context);
    // An empty memory buffer made this way asks for a retry instead of reporting end of data. That
    // is what makes SSL calls return SSL_ERROR_WANT_READ when FeedTls is needed.
    tls->fromWire = BIO_new(BIO_s_mem());
    tls->toWire = BIO_new(BIO_s_mem());
    if (tls->ssl == nullptr || tls->fromWire == nullptr || tls->toWire == nullptr) {
        // The buffers are not attached to the SSL object yet, so ~Tls would not free them.
        // BIO_free accepts null.
        BIO_free(tls->fromWire);
        BIO_free(tls->toWire);
        return MailStatus::Fail(MailError::TlsFailed, "TLS is not available: " + LastOpenSslError());
    }
    SSL_set_bio(tls->ssl, tls->fromWire, tls->toWire);

    // The certificate must name the host as the user wrote it: a literal
    // address is matched against the certificate's IP entries.
    const bool literal = net::ParseDotted(server_.host).has_value();
    X509_VERIFY_PARAM* param = SSL_get0_param(tls->ssl);
    // A wildcard must fill its whole label: "*.example.org" can match, "mail*.example.org" cannot.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // Server name indication carries host names only, so it is sent for a name and left out for a
    // literal address.
    const bool named = literal ? X509_VERIFY_PARAM_set1_ip_asc(param, server_.host.c_str()) == 1
                               : X509_VERIFY_PARAM_set1_host(param, server_.host.c_str(), 0) == 1 &&
                                     SetServerNameIndication(tls->ssl, server_.host) == 1;
    if (!named) {
        return MailStatus::Fail(MailError::TlsFailed, "The mail server name \"" + server_.host +
                                                          "\" cannot be checked against a certificate.");
    }
    // FlushTls, FeedTls and TlsError work through tls_, so it is set before the handshake. IsTls()
    // is therefore true already, and each failure below has to reset tls_.
    tls_ = std::move(tls);

    for (;;) {
        const int result = SSL_connect(tls_->ssl);
        // Flushed before the result is looked at, because success and failure can both leave bytes
        // queued: the last handshake message, or an alert telling the server why it failed.
        if (MailStatus flushed = FlushTls(); !flushed) {
            tls_.reset();
            socket_.Close();
            return flushed;
        }
        if (result == 1) return MailStatus::Ok();
        if (SSL_get_error(tls_->ssl, result) == SSL_ERROR_WANT_READ) {
            if (MailStatus fed = FeedTls(); !fed) {
                tls_.reset();
                socket_.Close();
                return fed;
            }
            continue;
        }
        MailStatus failed;
        // Separates a rejected certificate from other handshake failures, such as no common
        // protocol version, which leave this at X509_V_OK.
        const long verify = SSL_get_verify_result(tls_->ssl);
        if (verify != X509_V_OK) {
            ERR_clear_error();
            failed = MailStatus::Fail(MailError::CertificateRejected,
                                      "The certificate of the mail server " + ServerName() +
                                          " could not be verified (" + X509_verify_cert_error_string(verify) +
                                          "). Nothing was sent to it.");
        } else {
            failed = TlsError(result, "handshake");
        }
        tls_.reset();
        socket_.Close();
        return failed;
    }
}

// Without TLS the bytes go straight out. With TLS they are encrypted piece by piece and each piece
// is flushed before the next, so the memory buffer does not grow to the size of a whole message.
// Empty input makes no SSL_write call.
MailStatus MailConnection::SendRaw(std::string_view bytes) {
    if (!tls_) return SendWire(bytes);
    while (!bytes.empty()) {
        // The cap keeps the length within the int SSL_write takes: 40000 bytes go as 16384, 16384
        // and 7232.
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 16384));
        const int written = SSL_write(tls_->ssl, bytes.data(), chunk);
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            if (MailStatus flushed = FlushTls(); !flushed) return flushed;
            continue;
        }
        // OpenSSL needs input before it can go on writing. `bytes` is left unchanged, so the retry
        // passes the same data and length, as SSL_write requires.
        if (SSL_get_error(tls_->ssl, written) == SSL_ERROR_WANT_READ) {
            if (MailStatus flushed = FlushTls(); !flushed) return flushed;
            if (MailStatus fed = FeedTls(); !fed) return fed;
            continue;
        }
        return TlsError(written, "sending");
    }
    return MailStatus::Ok();
}

// Appends what arrives to `bytes` and keeps what is already there. One call delivers one piece,
// which need not end at a line end.
MailStatus MailConnection::Receive(std::string& bytes) {
    std::array<char, ReceiveChunk> buffer{};
    if (!tls_) {
        std::size_t received = 0;
        const net::IoStatus status = socket_.Receive(buffer.data(), buffer.size(), received, Timeout());
        if (status != net::IoStatus::Ok) return FromIo(status, "waiting for a reply");
        bytes.append(buffer.data(), received);
        return MailStatus::Ok();
    }
    for (;;) {
        // Tried before any wait on the socket: one socket read can bring several records, and
        // waiting first could time out while decrypted data is ready.
        const int n = SSL_read(tls_->ssl, buffer.data(), static_cast<int>(buffer.size()));
        // Reading can also produce output, such as the answer to a key update, which has to reach
        // the server.
        if (MailStatus flushed = FlushTls(); !flushed) return flushed;
        if (n > 0) {
            bytes.append(buffer.data(), static_cast<std::size_t>(n));
            return MailStatus::Ok();
        }
        if (SSL_get_error(tls_->ssl, n) != SSL_ERROR_WANT_READ) return TlsError(n, "waiting for a reply");
        if (MailStatus fed = FeedTls(); !fed) return fed;
    }
}

void MailConnection::Cancel() {
    // Set before the socket is cancelled. In the reverse order, Connect could reopen the socket in
    // between, clearing the socket's cancel, and still find this flag false, so the stop would be
    // lost.
    cancelled_ = true;
    socket_.Cancel();
}

void MailConnection::CloseTransport() {
    if (tls_ && socket_.IsOpen()) {
        // A close notice, sent without waiting for the server's.
        if (SSL_shutdown(tls_->ssl) >= 0) {
            std::array<char, ReceiveChunk> buffer{};
            // Read directly instead of through FlushTls, which would wait up to the link's full
            // time-out. A close notice fits in one read, and a failed send is ignored since the
            // connection ends anyway.
            const int n = BIO_read(tls_->toWire, buffer.data(), static_cast<int>(buffer.size()));
            if (n > 0) socket_.SendAll({buffer.data(), static_cast<std::size_t>(n)}, 1000);
        }
    }
    tls_.reset();
    socket_.Close();
    address_ = {};
    // Errors from the shutdown must not show up in another connection used by the same thread.
    ERR_clear_error();
}

}  // namespace mail
