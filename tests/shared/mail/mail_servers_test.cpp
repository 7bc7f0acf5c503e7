// SPDX-License-Identifier: MIT
// The transport against real servers: Dovecot for POP3 and aiosmtpd for SMTP,
// started by tests/support/servers/mail_servers.py, which passes their
// addresses in the environment.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "shared/mail/pop3_session.h"
#include "shared/mail/smtp_session.h"
#include "tests/support/mail_printers.h"

namespace mail {
namespace {

namespace fs = std::filesystem;

// The tests run Pop3Session and SmtpSession against live servers over plain connections,
// connections upgraded to TLS and connections that begin with TLS, and they check both the
// returned status and what the server kept. Server addresses, folders, the password and the CA
// files come from environment variables, and an unset one reads as an empty string. POP3 mail is
// placed directly into the mailbox folders by Deliver, while accepted SMTP mail is read back from
// disk by Spool. Each session works on a MailConnection that the test creates before it.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Binary mode keeps line ends as stored, which the comparisons of whole messages depend on. A file
// that can't be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string WithPort(const std::string& server, const std::string& host) {
    return host + server.substr(server.find(':'));
}

class MailServers : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so the bodies can rely on the
        // variables being there.
        if (Env("POP3_PLAIN").empty()) GTEST_SKIP() << "run through tests/support/servers/mail_servers.py";
        password_ = Env("MAIL_TEST_PASSWORD");
        TrustCa(Env("MAIL_TEST_CA"));
    }
    // Also undoes the switch to another CA made inside a test, so it can't leak into the next one.
    void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }

    // OpenSSL reads SSL_CERT_FILE whenever a connection loads the default
    // store, so a test can switch the CA it trusts.
    static void TrustCa(const std::string& file) { ::setenv("SSL_CERT_FILE", file.c_str(), 1); }

    // Puts a message into a Dovecot mailbox as a delivery agent would: written
    // in tmp/, owned by the mail user, then moved to new/.
    static void Deliver(const std::string& home, const std::string& user, const std::string& name,
                        const std::string& message) {
        const fs::path maildir = fs::path(home) / user / "Maildir";
        const fs::path tmp = maildir / "tmp" / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before it is handed over and moved.
        std::ofstream(tmp, std::ios::binary) << message;
        // Giving a file to another user normally needs root rights. A failing ASSERT leaves only
        // this helper: the calling test goes on, with the message still in tmp/.
        ASSERT_EQ(::chown(tmp.c_str(), 65534, 65534), 0);
        // A rename within one file system is atomic, so the server sees either no message or a
        // whole one.
        fs::rename(tmp, maildir / "new" / name);
    }

    // The messages an SMTP server accepted: NNNN.eml and NNNN.json.
    static std::vector<std::pair<std::string, std::string>> Spool(const std::string& folder) {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".eml") names.push_back(entry.path());
        // A directory is listed in no fixed order. Sorting the zero-padded names puts the messages
        // in numeric order, and the callers that take the last entry or index from an earlier
        // count need that.
        std::sort(names.begin(), names.end());
        std::vector<std::pair<std::string, std::string>> messages;
        for (const auto& eml : names) {
            fs::path json = eml;
            json.replace_extension(".json");
            messages.emplace_back(ReadFile(eml), ReadFile(json));
        }
        return messages;
    }

    // Empties a mailbox, so each test starts from a known maildrop however
    // often it runs.
    void EmptyMailbox(const std::string& server, const std::string& user, TlsPolicy tls) {
        MailConnection popLink;
        Pop3Session pop(popLink, {.tls = tls, .allowPlainTextPassword = true});
        ASSERT_TRUE(pop.Connect(server));
        ASSERT_TRUE(pop.Login(user, password_));
        MaildropSize size;
        ASSERT_TRUE(pop.Stat(size));
        // POP3 message numbers stay fixed for the whole session and DELE only marks a message, so
        // counting upwards skips none. An empty mailbox makes the loop run zero times.
        for (long long n = 1; n <= size.messages; ++n) ASSERT_TRUE(pop.Dele(n));
        // The marked messages are removed only when the session ends with QUIT; a dropped
        // connection would leave them in place.
        ASSERT_TRUE(pop.Quit());
    }

    std::string password_;
};

TEST_F(MailServers, Pop3PlainServerTopRetrDeleAndQuit) {
    const std::string home = Env("POP3_PLAIN_HOME");
    EmptyMailbox(Env("POP3_PLAIN"), "ann", TlsPolicy::Never);
    Deliver(home, "ann", "1.first", "Subject: first\r\nFrom: a@test\r\n\r\nbody one\r\n");
    // A line holding only a dot ends a multi-line POP3 reply, so the server doubles a leading dot
    // on the wire: ".starts" travels as "..starts" and "." as "..". The text read back must have
    // exactly one dot taken off each of these lines.
    Deliver(home, "ann", "2.second",
            "Subject: second\r\n\r\n.starts with a dot\r\n..two dots\r\n.\r\nend\r\n");

    MailConnection popLink;

    Pop3Session pop(popLink, {.tls = TlsPolicy::IfOffered});
    ASSERT_TRUE(pop.Connect(Env("POP3_PLAIN")));
    EXPECT_FALSE(pop.IsTls());  // the server offers no STLS: the exchange stays plain
    // A server on this machine gets the password in plain text all the same.
    EXPECT_TRUE(pop.Login("ann", password_));
    pop.Close();

    MailConnection allowedLink;

    Pop3Session allowed(allowedLink, {.tls = TlsPolicy::IfOffered, .allowPlainTextPassword = true});
    ASSERT_TRUE(allowed.Connect(Env("POP3_PLAIN")));
    MailStatus status = allowed.Login("ann", password_);
    ASSERT_TRUE(status) << status.text;
    MaildropSize size;
    ASSERT_TRUE(allowed.Stat(size));
    EXPECT_EQ(size.messages, 2);
    std::vector<MessageSize> list;
    ASSERT_TRUE(allowed.List(list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].number, 1);
    MultilineReply text;
    // Zero body lines leaves the header and the empty line that closes it.
    ASSERT_TRUE(allowed.Top(1, 0, text));
    EXPECT_EQ(text.text, "Subject: first\r\nFrom: a@test\r\n\r\n");
    ASSERT_TRUE(allowed.Retr(2, text));
    EXPECT_EQ(text.text, "Subject: second\r\n\r\n.starts with a dot\r\n..two dots\r\n.\r\nend\r\n");
    ASSERT_TRUE(allowed.Dele(1));
    // The deletion takes effect here, which is why the next login counts one message instead of
    // two. The same session object is then connected again.
    ASSERT_TRUE(allowed.Quit());

    ASSERT_TRUE(allowed.Connect(Env("POP3_PLAIN")));
    ASSERT_TRUE(allowed.Login("ann", password_));
    ASSERT_TRUE(allowed.Stat(size));
    EXPECT_EQ(size.messages, 1);
    // Only one message is left, so number 5 draws an error from the server. The status keeps the
    // server's own line next to the error code.
    const MailStatus refused = allowed.Top(5, 0, text);
    EXPECT_EQ(refused.error, MailError::Refused);
    EXPECT_EQ(refused.reply.substr(0, 4), "-ERR");
    allowed.Quit();
}

TEST_F(MailServers, Pop3WrongPasswordIsRefusedWithoutThePassword) {
    MailConnection popLink;
    Pop3Session pop(popLink, {.tls = TlsPolicy::Never, .allowPlainTextPassword = true});
    ASSERT_TRUE(pop.Connect(Env("POP3_PLAIN")));
    // An unusual password, so that finding it in the status text could only mean that the login
    // attempt had leaked it.
    const MailStatus status = pop.Login("bob", "not-the-Password-9");
    EXPECT_EQ(status.error, MailError::PasswordRefused);
    EXPECT_EQ(status.reply, "-ERR [AUTH] The login was refused.");
    EXPECT_EQ(status.text.find("not-the-Password-9"), std::string::npos);
}

TEST_F(MailServers, Pop3RequiredTlsOnAPlainServerIsRefused) {
    MailConnection popLink;
    Pop3Session pop(popLink, {.tls = TlsPolicy::Required});
    // The refusal comes from Connect itself, before a caller gets as far as Login, so no password
    // can have been sent.
    EXPECT_EQ(pop.Connect(Env("POP3_PLAIN")).error, MailError::TlsNotOffered);
}

TEST_F(MailServers, Pop3StlsUpgradesAndVerifiesTheCertificate) {
    EmptyMailbox(Env("POP3_STLS"), "cyd", TlsPolicy::Required);
    Deliver(Env("POP3_TLS_HOME"), "cyd", "1.tls", "Subject: over tls\r\n\r\nhello\r\n");
    MailConnection popLink;
    Pop3Session pop(popLink, {.tls = TlsPolicy::Required});
    // For POP3, Connect covers the greeting, the upgrade and the certificate check, so the link is
    // already encrypted when it returns.
    MailStatus status = pop.Connect(Env("POP3_STLS"));
    ASSERT_TRUE(status) << status.text;
    EXPECT_TRUE(pop.IsTls());
    EXPECT_FALSE(HasCapability(pop.Capabilities(), "STLS"));  // asked again over TLS
    status = pop.Login("cyd", password_);
    ASSERT_TRUE(status) << status.text;
    MultilineReply text;
    // One body line is the whole body here, so the result equals the full message.
    ASSERT_TRUE(pop.Top(1, 1, text));
    EXPECT_EQ(text.text, "Subject: over tls\r\n\r\nhello\r\n");
    EXPECT_TRUE(pop.Quit());
}

TEST_F(MailServers, Pop3ImplicitTls) {
    // The mailbox is emptied through the STLS port although the test reads it through the other
    // one; both ports serve the same mailboxes.
    EmptyMailbox(Env("POP3_STLS"), "dee", TlsPolicy::Required);
    Deliver(Env("POP3_TLS_HOME"), "dee", "1.implicit", "Subject: implicit\r\n\r\nx\r\n");
    MailConnection popLink;
    Pop3Session pop(popLink, {.tls = TlsPolicy::Implicit});
    MailStatus status = pop.Connect(Env("POP3_IMPLICIT_TLS"));
    ASSERT_TRUE(status) << status.text;
    EXPECT_TRUE(pop.IsTls());
    // With implicit TLS the handshake comes before any mail traffic, so even the greeting arrives
    // encrypted.
    EXPECT_EQ(pop.Greeting().substr(0, 3), "+OK");
    ASSERT_TRUE(pop.Login("dee", password_));
    MaildropSize size;
    ASSERT_TRUE(pop.Stat(size));
    EXPECT_EQ(size.messages, 1);
    EXPECT_TRUE(pop.Quit());
}

TEST_F(MailServers, ACertificateForAnotherNameOrFromAnUnknownCaIsRefused) {
    // The certificate names "localhost" only; 127.0.0.1 is another name.
    for (const char* variable : {"POP3_IMPLICIT_TLS", "POP3_STLS"}) {
        MailConnection popLink;
        // The STLS case gets the most lenient options, TLS only if offered and a plain password
        // allowed. Even these must not turn a rejected certificate into a plain connection.
        Pop3Session pop(popLink, {.tls = std::string(variable) == "POP3_STLS" ? TlsPolicy::IfOffered
                                                                              : TlsPolicy::Implicit,
                                  .allowPlainTextPassword = true});
        // The same server and port are reached under a host name that its certificate does not
        // cover.
        const MailStatus status = pop.Connect(WithPort(Env(variable), "127.0.0.1"));
        EXPECT_EQ(status.error, MailError::CertificateRejected) << variable << ": " << status.text;
        EXPECT_NE(status.text.find("could not be verified"), std::string::npos) << status.text;
        EXPECT_FALSE(pop.Link().IsOpen());  // never a quiet fall-back to plain text
    }
    {
        // A certificate from the trusted CA, but for another server.
        MailConnection smtpLink;
        SmtpSession smtp(smtpLink, {.tls = TlsPolicy::IfOffered});
        const MailStatus status = SendMail(smtp, {.server = Env("SMTP_OTHER_NAME"),
                                                  .from = "ann@a.test",
                                                  .recipients = {"bob@b.test"},
                                                  .text = "x"});
        EXPECT_EQ(status.error, MailError::CertificateRejected) << status.text;
        EXPECT_NE(status.text.find("hostname mismatch"), std::string::npos) << status.text;
    }
    // From here the host name fits the certificate, but its issuer is unknown. This must come
    // before the connection is made, because the trusted CA is read when the connection loads its
    // store.
    TrustCa(Env("MAIL_TEST_WRONG_CA"));
    MailConnection smtpLink;
    SmtpSession smtp(smtpLink, {.tls = TlsPolicy::IfOffered});
    SmtpReply greeting;
    // For SMTP, Connect only takes the greeting. The upgrade belongs to Greet, so a bad
    // certificate shows up there and this call still succeeds.
    ASSERT_TRUE(smtp.Connect(Env("SMTP_STARTTLS"), greeting));
    const MailStatus status = smtp.Greet();
    EXPECT_EQ(status.error, MailError::CertificateRejected) << status.text;
    EXPECT_FALSE(smtp.Link().IsOpen());
}

// A server that slips a line in plain text behind its go-ahead for TLS, as
// an attacker in the path could: that line must never be read as a reply.
TEST_F(MailServers, PlainTextSentBeforeTheHandshakeIsNotTakenAsAReply) {
    // The server's certificate and key lie in the same folder as the CA file that SetUp made
    // trusted.
    const fs::path folder = fs::path(Env("MAIL_TEST_CA")).parent_path();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    ASSERT_EQ(SSL_CTX_use_certificate_chain_file(context, (folder / "server.pem").c_str()), 1);
    ASSERT_EQ(SSL_CTX_use_PrivateKey_file(context, (folder / "server.key").c_str(), SSL_FILETYPE_PEM), 1);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays zero, so the system picks a free one; getsockname then writes it into address
    // for the client to use.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the thread does, so the client can connect even if accept has not
    // been called yet.
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::thread server([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        const std::string greeting = "+OK ready\r\n";
        // Both lines go out in one send, so the second can already sit in the client's line buffer
        // when the handshake starts. If StartTls kept that buffer, the next ReadLine would return
        // the plain line.
        const std::string goAhead = "+OK begin TLS\r\n+OK injected in plain text\r\n";
        char buffer[64];
        // "STLS" and its CRLF are 6 bytes, and MSG_WAITALL waits for all of them even if they
        // arrive in pieces.
        if (::send(fd, greeting.data(), greeting.size(), 0) < 0 || ::recv(fd, buffer, 6, MSG_WAITALL) != 6 ||
            ::send(fd, goAhead.data(), goAhead.size(), 0) < 0) {
            ::close(fd);
            return;
        }
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            SSL_write(ssl, "+OK over TLS\r\n", 14);
            SSL_read(ssl, buffer, sizeof buffer);  // until the client closes
        }
        SSL_free(ssl);
        ::close(fd);
    });

    MailConnection connection;
    // The certificate names "localhost", so connecting by number would fail the name check instead
    // of reaching the part under test.
    ASSERT_TRUE(connection.Connect({"localhost", ntohs(address.sin_port)}));
    std::string line;
    ASSERT_TRUE(connection.ReadLine(line));
    ASSERT_TRUE(connection.SendLine("STLS"));
    ASSERT_TRUE(connection.ReadLine(line));
    EXPECT_EQ(line, "+OK begin TLS");
    const MailStatus status = connection.StartTls();
    ASSERT_TRUE(status) << status.text;
    ASSERT_TRUE(connection.ReadLine(line));
    // The first line after the handshake is the one sent through TLS, so the injected line was
    // dropped.
    EXPECT_EQ(line, "+OK over TLS");
    // Closing has to come before the join: the server thread sits in SSL_read until the client
    // goes away, and the other order would wait forever.
    connection.Close();
    server.join();
    ::close(listener);
    // The thread makes its SSL object from this context, so it is freed only after the join.
    SSL_CTX_free(context);
}

TEST_F(MailServers, SmtpPlainServerTakesTheMessageAsSent) {
    MailConnection smtpLink;
    SmtpSession smtp(smtpLink, {.tls = TlsPolicy::IfOffered, .heloDomain = "client.test"});
    // The text mixes line ends, starts one line with a dot and lacks a final line end. The stored
    // copy must have CRLF throughout, the single dot unchanged and a line end added to the last
    // line.
    const MailStatus status =
        SendMail(smtp, {.server = Env("SMTP_PLAIN"),
                        .from = "ann@a.test",
                        .recipients = {"bob@b.test", "cyd@c.test"},
                        .text = "Subject: plain\n\n.leading dot\nbare LF\r\nlast line without end"});
    ASSERT_TRUE(status) << status.text;
    const auto spool = Spool(Env("SMTP_PLAIN_SPOOL"));
    ASSERT_FALSE(spool.empty());
    EXPECT_EQ(spool.back().first,
              "Subject: plain\r\n\r\n.leading dot\r\nbare LF\r\nlast line without end\r\n");
    // The envelope is searched as plain text, not parsed, so these checks depend on the exact
    // spacing and key names the server writes.
    const std::string& envelope = spool.back().second;
    EXPECT_NE(envelope.find("\"mail_from\": \"ann@a.test\""), std::string::npos) << envelope;
    EXPECT_NE(envelope.find("\"rcpt_tos\": [\"bob@b.test\", \"cyd@c.test\"]"), std::string::npos) << envelope;
    EXPECT_NE(envelope.find("\"helo\": \"client.test\""), std::string::npos) << envelope;
    EXPECT_NE(envelope.find("\"tls\": false"), std::string::npos) << envelope;
}

TEST_F(MailServers, SmtpHeloOnThePlainServerIsOneLine) {
    MailConnection smtpLink;
    SmtpSession smtp(smtpLink);
    // ConnectOnly leaves the greeting unread, so the first ReadReply must take the 220 line.
    // Otherwise it would be mistaken for the answer to HELO.
    ASSERT_TRUE(smtp.ConnectOnly(Env("SMTP_PLAIN")));
    SmtpReply reply;
    ASSERT_TRUE(smtp.ReadReply(reply));
    EXPECT_TRUE(ReplyStartsWith(reply.lines.front(), "220 "));
    ASSERT_TRUE(smtp.SendCommand("HELO client.test"));
    ASSERT_TRUE(smtp.ReadReply(reply));
    // Unlike EHLO, HELO brings no list of extensions, so the reply is a single line.
    ASSERT_EQ(reply.lines.size(), 1u);
    EXPECT_TRUE(ReplyStartsWith(reply.lines.front(), "250 ")) << reply.Text();
    EXPECT_TRUE(smtp.Quit());
}

TEST_F(MailServers, SmtpAPasswordNeverCrossesPlainText) {
    // The plain server offers no TLS; the other one offers STARTTLS, which
    // this caller declines.
    for (const auto& [variable, policy] :
         {std::pair{"SMTP_PLAIN", TlsPolicy::IfOffered}, std::pair{"SMTP_STARTTLS", TlsPolicy::Never}}) {
        MailConnection smtpLink;
        SmtpSession smtp(smtpLink, {.tls = policy});
        // In both cases the link would stay plain with a password set, so SendMail has to give up
        // on its own side.
        const MailStatus status = SendMail(smtp, {.server = Env(variable),
                                                  .user = "ann",
                                                  .password = password_,
                                                  .from = "ann@a.test",
                                                  .recipients = {"bob@b.test"},
                                                  .text = "x"});
        EXPECT_EQ(status.error, MailError::PlainTextPasswordRefused) << variable;
        EXPECT_EQ(status.text.find(password_), std::string::npos);
    }
}

TEST_F(MailServers, SmtpStartTlsAndAuth) {
    // The spool may already hold mail from other tests, so the new messages are found by position,
    // counted from this starting size.
    const auto before = Spool(Env("SMTP_STARTTLS_SPOOL")).size();
    {
        MailConnection smtpLink;
        SmtpSession smtp(smtpLink, {.tls = TlsPolicy::Required});
        const MailStatus status = SendMail(smtp, {.server = Env("SMTP_STARTTLS"),
                                                  .user = "ann",
                                                  .password = password_,
                                                  .from = "ann@a.test",
                                                  .recipients = {"bob@b.test"},
                                                  .text = "Subject: tls\r\n\r\nsecret stuff\r\n"});
        ASSERT_TRUE(status) << status.text;
    }
    {
        MailConnection smtpLink;
        SmtpSession smtp(smtpLink, {.tls = TlsPolicy::Required});
        const MailStatus status = SendMail(smtp, {.server = Env("SMTP_STARTTLS"),
                                                  .user = "ann",
                                                  .password = "Wrong-pass-123",
                                                  .from = "ann@a.test",
                                                  .recipients = {"bob@b.test"},
                                                  .text = "x"});
        EXPECT_EQ(status.error, MailError::AuthFailed);
        // 535 is the SMTP reply code for rejected credentials. The server's answer is kept while
        // the password stays out of the status text.
        EXPECT_EQ(status.reply.substr(0, 3), "535");
        EXPECT_EQ(status.text.find("Wrong-pass-123"), std::string::npos);
    }
    {
        // Without a password no AUTH is tried; this server takes mail anyway.
        MailConnection smtpLink;
        SmtpSession smtp(smtpLink, {.tls = TlsPolicy::IfOffered});
        const MailStatus status = SendMail(smtp, {.server = Env("SMTP_STARTTLS"),
                                                  .from = "eve@e.test",
                                                  .recipients = {"fay@f.test"},
                                                  .text = "no login"});
        ASSERT_TRUE(status) << status.text;
    }
    const auto spool = Spool(Env("SMTP_STARTTLS_SPOOL"));
    // Three sends add only two messages, because the one with the wrong password was never
    // delivered. The login case therefore stands at before and the one without a login at before +
    // 1.
    ASSERT_EQ(spool.size(), before + 2);
    EXPECT_EQ(spool[before].first, "Subject: tls\r\n\r\nsecret stuff\r\n");
    EXPECT_NE(spool[before].second.find("\"tls\": true"), std::string::npos) << spool[before].second;
    EXPECT_NE(spool[before].second.find("\"user\": \"ann\""), std::string::npos) << spool[before].second;
    EXPECT_NE(spool[before + 1].second.find("\"tls\": true"), std::string::npos) << spool[before + 1].second;
    EXPECT_NE(spool[before + 1].second.find("\"user\": null"), std::string::npos) << spool[before + 1].second;
}

TEST_F(MailServers, SmtpRequiredTlsOnAPlainServerIsRefused) {
    MailConnection smtpLink;
    SmtpSession smtp(smtpLink, {.tls = TlsPolicy::Required});
    SmtpReply greeting;
    ASSERT_TRUE(smtp.Connect(Env("SMTP_PLAIN"), greeting));
    // The plain server's greeting says nothing about TLS; only its answer to EHLO shows that
    // STARTTLS is not offered, so the refusal comes from Greet and not from Connect.
    EXPECT_EQ(smtp.Greet().error, MailError::TlsNotOffered);
}

}  // namespace
}  // namespace mail
