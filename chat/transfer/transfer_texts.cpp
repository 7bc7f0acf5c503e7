// SPDX-License-Identifier: MIT
#include "chat/transfer/transfer_texts.h"

namespace chat::transfer {

// Builds what a transfer shows: the closing verdict, the progress line and the animation frames.
// Every result but Done gets its side's aborted title and the failure tones.
Verdict VerdictFor(Side side, TransferResult result) {
    const bool success = result == TransferResult::Done;
    Verdict verdict;
    verdict.success = success;
    // The spans point at constants with static storage, so a Verdict stays valid after this call.
    verdict.tones = success ? std::span<const Tone>(tones::Success) : std::span<const Tone>(tones::Failure);
    if (side == Side::Receiving) {
        verdict.title = success ? texts::ReceivedOk : texts::ReceivedAborted;
    } else {
        verdict.title = success ? texts::SentOk : texts::SentAborted;
    }
    return verdict;
}

std::string ProgressTitle(Side side, int percent) {
    std::string title(side == Side::Receiving ? texts::ReceivedPercent : texts::SentPercent);
    title.append(std::to_string(percent)).append(texts::PercentSign);
    return title;
}

std::string AttemptingFrame(int dots) {
    std::string frame(texts::Attempting);
    // Attempting already ends in a blank, so two blanks stand before the dots.
    frame.push_back(' ');
    // A negative count becomes 0; cast directly, -1 would turn into a huge length and append would
    // throw.
    frame.append(static_cast<std::size_t>(dots < 0 ? 0 : dots), '.');
    return frame;
}

}  // namespace chat::transfer
