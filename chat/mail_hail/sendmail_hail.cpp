// SPDX-License-Identifier: MIT
#include "chat/mail_hail/sendmail_hail.h"

#include "chat/hail/hail_text.h"
#include "chat/mail_hail/smtp_hail.h"

namespace chat {

// Sends a hail through the system's sendmail. RunSendmailHail checks the addresses, waits for
// listening, has the text composed, runs the program with the vector from SendmailArguments and
// turns the result of the run into a HailOutcome. Everything outside goes through SendmailEffects.
std::optional<std::vector<std::string>> SendmailArguments(std::string_view sender,
                                                          std::string_view recipient) {
    if (CheckHailAddresses(sender, recipient)) return std::nullopt;
    return std::vector<std::string>{"-i", "-f", std::string(sender), "--", std::string(recipient)};
}

HailOutcome RunSendmailHail(std::string_view sender, std::string_view recipient,
                            const SendmailEffects& effects) {
    if (auto bad = CheckHailAddresses(sender, recipient)) return {*bad, {}, 0, false};
    // Holds a value for certain, since the same check has just passed, and so it is dereferenced
    // below without a test.
    const auto args = SendmailArguments(sender, recipient);
    if (effects.waitForListening) effects.waitForListening();
    if (effects.setTitle) effects.setTitle(QueryingDataTitle);
    // Composed after the wait, which can last seconds, so the text reflects the state at sending.
    const std::string text = effects.composeText ? effects.composeText() : std::string();
    if (effects.setTitle) effects.setTitle(AttemptingSendTitle);
    // Without a run effect the default result has started false and ends as SendmailNotStarted
    // with number 0.
    const SendmailRun run =
        effects.run ? effects.run(SendmailProgram, *args, SendmailInput(text)) : SendmailRun{};
    if (!run.started) return {HailEnd::SendmailNotStarted, {}, run.errorNumber, false};
    // The exit status travels in the error number's place: a program ended by signal 9 gives 128 +
    // 9 = 137.
    if (run.exitStatus != 0) return {HailEnd::SendmailRefused, {}, run.exitStatus, false};
    return {HailEnd::Sent, {}, 0, true};
}

}  // namespace chat
