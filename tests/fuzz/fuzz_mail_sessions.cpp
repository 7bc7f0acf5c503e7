// SPDX-License-Identifier: MIT
// Whole POP3 and SMTP dialogues against a server that answers with the input:
// the line link delivers the input's bytes (after its first byte) in reads of
// any length, then the end of the connection. The client runs a full POP3
// check or SMTP send over it, as the programs do, up to the first failure.
// The outcome must be defined; no text shown to the user may carry the
// password unless the server wrote it itself before it had it, and the answer
// to the login that sent it never does, in any case.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/mail/pop3_session.h"
#include "shared/mail/smtp_session.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stream_link.h"

namespace {

constexpr std::string_view Password = "pw-Kx81qZ";

// Whether the server's bytes hold the password anywhere, and whether they
// hold it before the third line (the answer to PASS), where it cannot be an
// echo of what the client sent.
bool serverSaysPassword = false;
bool serverSaysPasswordUnasked = false;

// Checks a step's outcome; false ends the dialogue.
bool Step(const mail::MailStatus& status, bool sentPassword = false) {
    FUZZ_CHECK(status.ok() == status.text.empty());
    if ((sentPassword && !serverSaysPasswordUnasked) || !serverSaysPassword) {
        FUZZ_CHECK(status.text.find(Password) == std::string::npos);
        FUZZ_CHECK(status.reply.find(Password) == std::string::npos);
    }
    return status.ok();
}

// The text holds the password in any case.
bool HoldsPassword(std::string_view text) {
    std::string lower(text);
    std::string password(Password);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : password) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(password) != std::string::npos;
}

void RunPop3(mail::LineLink& link) {
    mail::Pop3Session pop(link, {.tls = mail::TlsPolicy::Never, .timeoutMs = 10000});
    if (!Step(pop.Connect("127.0.0.1"))) return;
    const mail::MailStatus login = pop.Login("ann", std::string(Password));
    // The answer to PASS is never passed on with the password in it, in any form.
    if (login.error == mail::MailError::PasswordRefused) {
        FUZZ_CHECK(!HoldsPassword(login.reply) && !HoldsPassword(login.text) &&
                   !HoldsPassword(pop.LastReply()));
    }
    if (!Step(login, true)) return;
    mail::MaildropSize size;
    std::vector<mail::MessageSize> messages;
    if (!Step(pop.Stat(size)) || !Step(pop.List(messages))) return;
    mail::MultilineReply text;
    const bool top = Step(pop.Top(1, 3, text, 4096));
    FUZZ_CHECK(text.text.size() <= 4096);
    if (!top) return;
    const bool retr = Step(pop.Retr(1, text, 512));
    FUZZ_CHECK(text.text.size() <= 512);
    if (retr && Step(pop.Dele(1))) Step(pop.Quit());
}

void RunSmtp(mail::LineLink& link, bool withPassword) {
    mail::SmtpSession smtp(
        link, {.tls = mail::TlsPolicy::Never, .allowPlainTextPassword = true, .timeoutMs = 10000});
    mail::SmtpMessage message;
    message.server = "127.0.0.1";
    if (withPassword) {
        message.user = "ann";
        message.password = std::string(Password);
    }
    message.from = "ann@example.org";
    message.recipients = {"bob@example.org", "carol@example.org"};
    message.text = "Subject: hello\r\n\r\n.starts with a dot\r\nbye\r\n";
    Step(mail::SendMail(smtp, message));
    for (const std::string& line : smtp.LastReply().lines) FUZZ_CHECK(line.find('\n') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view script = fuzz::AsText(data + 1, size - 1);
    const std::size_t echo = script.find(Password);
    serverSaysPassword = echo != std::string_view::npos;
    serverSaysPasswordUnasked =
        serverSaysPassword &&
        std::count(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(echo), '\n') < 2;
    fuzz::StreamLink link(script, static_cast<std::uint32_t>(size) * 2654435761u);
    if (data[0] % 3 == 0) {
        RunPop3(link);
    } else {
        RunSmtp(link, data[0] % 3 == 2);
    }
    return 0;
}
