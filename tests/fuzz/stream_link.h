// SPDX-License-Identifier: MIT
#pragma once
// A mail server that answers with the fuzz input, in memory: the line link
// of the mail sessions delivers the input's bytes in reads of the lengths a
// seed draws (so line ends and terminators fall anywhere), then the server's
// end of the connection. What the client sends is kept and otherwise ignored.
// Waits cost no time: a read past the end is a closed connection.

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/mail/line_link.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

class StreamLink final : public mail::LineLink {
public:
    // With oneRead, everything comes in the first read.
    StreamLink(std::string_view stream, std::uint32_t seed, bool loopback = true, bool oneRead = false)
        : stream_(stream), reads_(seed), loopback_(loopback), oneRead_(oneRead) {}

    mail::MailStatus Connect(const mail::ServerAddress& server) override {
        Close();
        server_ = server;
        open_ = true;
        return mail::MailStatus::Ok();
    }
    mail::MailStatus StartTls() override {
        DropPending();
        tls_ = true;
        return mail::MailStatus::Ok();
    }
    bool IsTls() const override { return tls_; }
    bool IsOpen() const override { return open_; }
    bool IsLoopback() const override { return open_ && loopback_; }
    mail::MailStatus SendRaw(std::string_view bytes) override {
        if (!open_) return mail::MailStatus::Fail(mail::MailError::NetworkFailed, "not connected");
        sent_ += bytes;
        return mail::MailStatus::Ok();
    }
    void Cancel() override {}

    const std::string& Sent() const { return sent_; }
    // Bytes of the input not read yet.
    std::size_t Left() const { return stream_.size(); }

protected:
    mail::MailStatus Receive(std::string& bytes) override {
        if (!open_ || stream_.empty())
            return mail::MailStatus::Fail(mail::MailError::ConnectionClosed, "closed by the server");
        const std::string_view chunk = oneRead_ ? stream_ : stream_.substr(0, reads_.Next());
        bytes.append(chunk);
        stream_.remove_prefix(chunk.size());
        return mail::MailStatus::Ok();
    }
    void CloseTransport() override {
        open_ = false;
        tls_ = false;
    }

private:
    std::string_view stream_;
    Reads reads_;
    bool loopback_;
    bool oneRead_;
    bool open_ = false;
    bool tls_ = false;
    std::string sent_;
};

}  // namespace fuzz
