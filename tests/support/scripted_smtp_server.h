// SPDX-License-Identifier: MIT
#pragma once
// A stand-in for a mail server behind the SMTP link of the mail hail sender.
// It answers from a list of replies, one per Receive, whatever it was sent,
// so a test decides exactly where the dialogue goes.
//
//   ScriptedServer server({"220 ready\r\n", "250 hello\r\n"});
//   RunSmtpHail(server, plan, effects);
//   EXPECT_EQ(server.transcript, (std::vector<std::string>{"S: 220 ready\r\n", "C: HELO host\r\n", ...}));

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chat/mail_hail/smtp_hail.h"

namespace chat::test {

// A mail server that answers from a script, whatever it is sent, and keeps
// a transcript: "C: " + what the client sent, "S: " + each reply read
// ("S~: " for a brief wait), "TLS" for a handshake. The reply Silence is a
// wait that timed out; an exhausted script reads as a closed connection.
inline const std::string Silence = "(silence)";

class ScriptedServer : public SmtpLink {
public:
    ScriptedServer(std::vector<std::string> replies, bool secureFromStart = false,
                   std::string tlsFailure = {})
        : replies_(replies.begin(), replies.end()),
          secure_(secureFromStart),
          tlsFailure_(std::move(tlsFailure)) {}

    bool Send(std::string_view bytes) override {
        transcript.push_back("C: " + std::string(bytes));
        return true;
    }
    SmtpReply Receive() override { return Next("S: "); }
    SmtpReply ReceiveBriefly() override { return Next("S~: "); }
    std::string StartTls() override {
        transcript.push_back("TLS");
        if (tlsFailure_.empty()) secure_ = true;
        return tlsFailure_;
    }
    bool Secure() const override { return secure_; }

    std::vector<std::string> transcript;

private:
    SmtpReply Next(const std::string& mark) {
        if (replies_.empty()) return {ReplyStatus::Closed, {}};
        std::string reply = std::move(replies_.front());
        replies_.pop_front();
        transcript.push_back(mark + reply);
        if (reply == Silence) return {ReplyStatus::Failed, {}};
        return {ReplyStatus::Ok, reply};
    }

    std::deque<std::string> replies_;
    bool secure_;
    std::string tlsFailure_;
};

}  // namespace chat::test
