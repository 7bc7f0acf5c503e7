// SPDX-License-Identifier: MIT
#pragma once
// The line link a mail dialogue runs over: connect, TLS, send, and read the
// server's bytes line by line. The POP3 and SMTP sessions know nothing else of
// their transport, so a test gives them an in-memory script instead of a
// socket (tests/support/scripted_mail_link.h).
//
// A transport supplies the bytes (Receive, waiting up to Timeout()); the link
// cuts them into lines: each line is taken up to its LF (a CR before it is
// dropped), however the bytes were split, and bytes after a line end stay for
// the next read. The worker that owns the link makes every call; Cancel() may
// come from any other thread and ends a blocked call at once.

#include <cstddef>
#include <string>
#include <string_view>

#include "shared/mail/mail_status.h"
#include "shared/mail/server_address.h"

namespace mail {

inline constexpr int DefaultTimeoutMs = 60000;
inline constexpr std::size_t DefaultMaxLine = 8192;

class LineLink {
public:
    LineLink() = default;
    virtual ~LineLink() = default;
    LineLink(const LineLink&) = delete;
    LineLink& operator=(const LineLink&) = delete;

    // Connects in plain text to the server (a connection still open is
    // closed first).
    virtual MailStatus Connect(const ServerAddress& server) = 0;
    // The TLS handshake, now; the server's certificate must verify and name
    // the host. Bytes received before it are dropped: they were not protected.
    virtual MailStatus StartTls() = 0;
    virtual bool IsTls() const = 0;
    virtual bool IsOpen() const = 0;
    // The connected server is on this machine (an address of 127.0.0.0/8).
    virtual bool IsLoopback() const = 0;
    virtual MailStatus SendRaw(std::string_view bytes) = 0;
    // From any thread: a blocked call returns Cancelled at once, and so does
    // every later one.
    virtual void Cancel() = 0;
    // Ends the connection; what was received and not read is dropped.
    void Close() {
        pending_.clear();
        CloseTransport();
    }

    const ServerAddress& Server() const { return server_; }

    // How long a read waits for the server.
    void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
    int Timeout() const { return timeoutMs_; }
    // The longest line ReadLine accepts, without its line end.
    void SetMaxLine(std::size_t bytes) { maxLine_ = bytes; }
    std::size_t MaxLine() const { return maxLine_; }

    // Sends a command and CR LF. A command holding CR or LF is refused with
    // BadCommand and nothing is sent.
    MailStatus SendLine(std::string_view command);
    // One line without its line end. A line longer than MaxLine() is
    // LineTooLong, and the connection is closed (its place in the dialogue
    // is lost).
    MailStatus ReadLine(std::string& line);
    // Up to `max` bytes of the current line: `ended` when its LF came within
    // them (the LF is taken, a CR before it stays in `piece`); otherwise the
    // line goes on and the next call reads more of it.
    MailStatus ReadPiece(std::string& piece, std::size_t max, bool& ended);

protected:
    // Waits up to Timeout() for more bytes from the server and appends them.
    virtual MailStatus Receive(std::string& bytes) = 0;
    virtual void CloseTransport() = 0;
    // Received bytes not yet read are forgotten (when TLS starts).
    void DropPending() { pending_.clear(); }
    std::string ServerName() const { return server_.host + ":" + std::to_string(server_.port); }

    ServerAddress server_;

private:
    std::string pending_;  // received, not yet read
    int timeoutMs_ = DefaultTimeoutMs;
    std::size_t maxLine_ = DefaultMaxLine;
};

// A shorter wait for the reads of one step (a reply that may never come);
// the link's own time-out is back when it ends.
class BriefWait {
public:
    BriefWait(LineLink& link, int milliseconds) : link_(link), kept_(link.Timeout()) {
        if (kept_ < 0 || milliseconds < kept_) link_.SetTimeout(milliseconds);
    }
    ~BriefWait() { link_.SetTimeout(kept_); }
    BriefWait(const BriefWait&) = delete;
    BriefWait& operator=(const BriefWait&) = delete;

private:
    LineLink& link_;
    int kept_;
};

}  // namespace mail
