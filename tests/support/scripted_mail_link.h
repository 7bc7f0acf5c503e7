// SPDX-License-Identifier: MIT
#pragma once
// A mail server played from a script in memory, under the line link of the
// POP3 and SMTP sessions: no socket, no thread, no real wait. A test writes
// the dialogue as the server's and the client's lines in order:
//
//     FakeClock clock;
//     ScriptedMailLink link(clock, {{Server("+OK ready\r\n"), Client("USER ann\r\n"),
//                                    Server("+OK\r\n"), Client("PASS pw\r\n"), Silence()}});
//     mail::Pop3Session pop(link, options);
//
// Server bytes are delivered when the client reads (one byte per read with
// split, so replies arrive cut anywhere). Client bytes must match the script
// where it expects them; bytes sent ahead (pipelined commands) wait until the
// server lines before them have been read. A read where the script has the
// server wait for the client, a Silence, or the end of the script, waits the
// link's whole time-out on the clock and ends TimedOut: a silent server costs
// the test no time, and the clock tells how long the program would have
// waited. One script per connection: the next Connect takes the next script.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "shared/mail/line_link.h"
#include "tests/support/fake_clock.h"

namespace testsupport {

struct MailEvent {
    enum class Kind { Server, Client, Silence, Late, Closed };
    Kind kind;
    std::string bytes{};
    int ms = 0;  // Late: how long after the client asks they come
};

inline MailEvent Server(std::string bytes) { return {MailEvent::Kind::Server, std::move(bytes)}; }
inline MailEvent Client(std::string bytes) { return {MailEvent::Kind::Client, std::move(bytes)}; }
// The server says nothing here: the read waits its time-out.
inline MailEvent Silence() { return {MailEvent::Kind::Silence, {}}; }
// Server bytes that come `ms` after the client starts waiting for them (a
// read with a shorter time-out times out first, and a later read gets them).
inline MailEvent Late(int ms, std::string bytes) { return {MailEvent::Kind::Late, std::move(bytes), ms}; }
// The server closes the connection.
inline MailEvent Closed() { return {MailEvent::Kind::Closed, {}}; }

// The client's bytes and the server's answer, as one step ("" for none).
struct Exchange {
    std::string client{};
    std::string server{};
};
inline std::vector<MailEvent> Exchanges(const std::vector<Exchange>& steps) {
    std::vector<MailEvent> events;
    for (const Exchange& step : steps) {
        if (!step.client.empty()) events.push_back(Client(step.client));
        if (!step.server.empty()) events.push_back(Server(step.server));
    }
    return events;
}

struct MailScript {
    std::vector<MailEvent> events{};
    // A failed Connect: HostNotFound or ConnectFailed, with the system's error number.
    mail::MailError connectError = mail::MailError::None;
    int systemError = 0;
    bool loopback = false;     // the server is on this machine
    bool split = false;        // server bytes arrive one per read
    std::string tlsFailure{};  // StartTls fails with this text
    bool implicitTls = false;  // (for the transcript only) the port speaks TLS at once
};

class ScriptedMailLink final : public mail::LineLink {
public:
    ScriptedMailLink(FakeClock& clock, std::vector<MailScript> scripts)
        : clock_(clock), scripts_(scripts.begin(), scripts.end()) {}
    ScriptedMailLink(FakeClock& clock, MailScript script)
        : ScriptedMailLink(clock, std::vector{std::move(script)}) {}
    ~ScriptedMailLink() override = default;

    mail::MailStatus Connect(const mail::ServerAddress& server) override {
        Close();
        server_ = server;
        if (cancelled_) return Cancelled();
        transcript_.push_back("connect " + server.host + ":" + std::to_string(server.port));
        if (scripts_.empty()) return Fail(mail::MailError::ConnectFailed, "no server", 111);
        current_ = std::move(scripts_.front());
        scripts_.pop_front();
        events_.assign(current_.events.begin(), current_.events.end());
        unmatched_.clear();
        tls_ = false;
        if (current_.connectError != mail::MailError::None)
            return Fail(current_.connectError, "scripted connect failure", current_.systemError);
        open_ = true;
        return mail::MailStatus::Ok();
    }
    mail::MailStatus StartTls() override {
        if (cancelled_) return Cancelled();
        transcript_.push_back("TLS");
        DropPending();
        if (!current_.tlsFailure.empty()) {
            Close();
            return mail::MailStatus::Fail(mail::MailError::TlsFailed, current_.tlsFailure);
        }
        tls_ = true;
        return mail::MailStatus::Ok();
    }
    bool IsTls() const override { return tls_; }
    bool IsOpen() const override { return open_; }
    bool IsLoopback() const override { return open_ && current_.loopback; }
    mail::MailStatus SendRaw(std::string_view bytes) override {
        if (cancelled_) return Cancelled();
        if (!open_) return Fail(mail::MailError::NetworkFailed, "not connected", 32);
        transcript_.push_back("C: " + std::string(bytes));
        sent_ += bytes;
        if (serverClosed_) return mail::MailStatus::Ok();  // taken by the system, read by nobody
        unmatched_ += bytes;
        Match();
        return mail::MailStatus::Ok();
    }
    void Cancel() override { cancelled_ = true; }

    // Everything as it happened: "connect host:port", "TLS", "C: " + bytes
    // sent, "S: " + server bytes read, "waited N ms" for a read that timed out,
    // "closed by the server", "closed".
    const std::vector<std::string>& Transcript() const { return transcript_; }
    // A test's own mark in the transcript (an effect of the run, say).
    void Note(std::string note) { transcript_.push_back(std::move(note)); }
    // What the client sent, all connections together.
    const std::string& Sent() const { return sent_; }
    // Empty while the client sent what the scripts expect.
    const std::string& Mismatch() const { return mismatch_; }
    // Every script used up to its end, and nothing sent beyond it.
    bool Done() const {
        return scripts_.empty() && events_.empty() && unmatched_.empty() && mismatch_.empty();
    }
    // What is left: the events not reached, for a test's message.
    std::string Left() const {
        std::string left;
        for (const MailEvent& e : events_)
            left += (e.kind == MailEvent::Kind::Client ? "C: " : "S: ") + e.bytes;
        if (!unmatched_.empty()) left += " / sent beyond the script: " + unmatched_;
        if (!scripts_.empty()) left += " / " + std::to_string(scripts_.size()) + " connection(s) not made";
        return left;
    }

protected:
    mail::MailStatus Receive(std::string& bytes) override {
        if (cancelled_) return Cancelled();
        if (!open_ || serverClosed_ || !mismatch_.empty())
            return mail::MailStatus::Fail(mail::MailError::ConnectionClosed, "closed");
        const std::chrono::milliseconds wait(Timeout() < 0 ? 24 * 3600 * 1000 : Timeout());
        if (events_.empty()) return WaitedInVain(wait);
        MailEvent& next = events_.front();
        switch (next.kind) {
            case MailEvent::Kind::Client:
                return WaitedInVain(wait);
            case MailEvent::Kind::Silence:
                events_.pop_front();
                return WaitedInVain(wait);
            case MailEvent::Kind::Closed:
                events_.pop_front();
                serverClosed_ = true;
                transcript_.push_back("closed by the server");
                return mail::MailStatus::Fail(mail::MailError::ConnectionClosed, "closed by the server");
            case MailEvent::Kind::Late:
                if (std::chrono::milliseconds(next.ms) > wait) {
                    next.ms -= static_cast<int>(wait.count());
                    return WaitedInVain(wait);
                }
                clock_.Advance(std::chrono::milliseconds(next.ms));
                next.kind = MailEvent::Kind::Server;
                [[fallthrough]];
            case MailEvent::Kind::Server: {
                if (!next.bytes.empty() && !delivering_) transcript_.push_back("S: " + next.bytes);
                delivering_ = true;
                const std::size_t n =
                    current_.split ? std::min<std::size_t>(1, next.bytes.size()) : next.bytes.size();
                bytes.append(next.bytes, 0, n);
                next.bytes.erase(0, n);
                if (next.bytes.empty()) {
                    events_.pop_front();
                    delivering_ = false;
                    Match();
                }
                return mail::MailStatus::Ok();
            }
        }
        return WaitedInVain(wait);
    }
    void CloseTransport() override {
        if (open_) transcript_.push_back("closed");
        open_ = false;
        serverClosed_ = false;
        tls_ = false;
    }

private:
    mail::MailStatus Fail(mail::MailError error, const std::string& text, int systemError) {
        mail::MailStatus status = mail::MailStatus::Fail(error, text);
        status.systemError = systemError;
        return status;
    }
    mail::MailStatus Cancelled() { return mail::MailStatus::Fail(mail::MailError::Cancelled, "cancelled"); }
    mail::MailStatus WaitedInVain(std::chrono::milliseconds wait) {
        clock_.Advance(wait);
        transcript_.push_back("waited " + std::to_string(wait.count()) + " ms");
        return mail::MailStatus::Fail(mail::MailError::TimedOut, "no answer in time");
    }
    // Takes the client's bytes against the script's Client lines in front.
    void Match() {
        while (!unmatched_.empty() && !events_.empty() && events_.front().kind == MailEvent::Kind::Client) {
            const std::string& expect = events_.front().bytes;
            const std::size_t n = std::min(expect.size(), unmatched_.size());
            if (unmatched_.compare(0, n, expect, 0, n) != 0) {
                mismatch_ =
                    "expected \"" + expect + "\" but got \"" + unmatched_.substr(0, expect.size()) + "\"";
                return;
            }
            if (unmatched_.size() < expect.size()) return;  // the rest comes with the next send
            unmatched_.erase(0, expect.size());
            events_.pop_front();
        }
    }

    FakeClock& clock_;
    std::deque<MailScript> scripts_;
    MailScript current_;
    std::deque<MailEvent> events_;
    std::string unmatched_;  // client bytes not yet matched
    std::string sent_;
    std::string mismatch_;
    std::vector<std::string> transcript_;
    bool open_ = false;
    bool tls_ = false;
    bool serverClosed_ = false;
    bool delivering_ = false;
    std::atomic<bool> cancelled_{false};
};

}  // namespace testsupport
