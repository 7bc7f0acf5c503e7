// SPDX-License-Identifier: MIT
#pragma once
// A mail hail handed to the system's sendmail program: started with an
// argument vector (never through a shell), the message on its standard
// input, its exit status waited for. Status 0 counts as sent; any other as
// refused.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/hail/hail_failures.h"

namespace chat {

inline constexpr const char* SendmailProgram = "/usr/sbin/sendmail";

// Waiting for listening to come on before the hail leaves: up to this many
// pauses of this length, ending as soon as it is on.
inline constexpr int ListeningWaitSteps = 100;
inline constexpr int ListeningWaitStepMs = 100;

// The arguments behind the program name: "-i", "-f", sender, "--", recipient.
// None unless both are proper addresses (IsProperMailAddress): neither can
// then begin with "-" or hold a blank or a comma, so neither can become an
// option or more than one argument or recipient.
std::optional<std::vector<std::string>> SendmailArguments(std::string_view sender,
                                                          std::string_view recipient);

// The outcome of one run of sendmail.
struct SendmailRun {
    bool started = false;
    int errorNumber = 0;  // when not started
    int exitStatus = 0;   // when started: the exit status, or 128 + the signal that ended it
};

struct SendmailEffects {
    std::function<void(std::string_view title)> setTitle;
    std::function<void()> waitForListening;
    // The hail text, composed after the local address was looked up.
    std::function<std::string()> composeText;
    // Starts the program with the arguments, writes input to its standard
    // input, closes it and waits for the program to end.
    std::function<SendmailRun(const std::string& program, const std::vector<std::string>& args,
                              const std::string& input)>
        run;
};

// The sendmail way: the addresses checked, listening waited for, "Querying
// data .....", the text composed, "Attempting to send Hailing message .....",
// sendmail run with SendmailInput(text).
HailOutcome RunSendmailHail(std::string_view sender, std::string_view recipient,
                            const SendmailEffects& effects);

}  // namespace chat
