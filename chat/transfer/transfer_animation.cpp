// SPDX-License-Identifier: MIT
#include "chat/transfer/transfer_animation.h"

#include "chat/transfer/transfer_texts.h"

namespace chat::transfer {

// Animates the title bar until another thread clears `connecting`; giveUp only asks for the
// attempt to end, so the frames go on after it until the flag is 0.
void RunTransferAnimation(const TransferEffects& effects, const std::atomic<int>& connecting,
                          const std::function<void()>& giveUp) {
    fx::EnableListenButton(effects, false);
    int cycles = 0;
    bool gaveUp = false;
    do {
        // With 26 cycles of 8 frames at 50 ms this is first true after 10.4 s of pauses; gaveUp
        // stops later cycles from calling again.
        if (cycles >= pauses::AnimationCycles && !gaveUp) {
            gaveUp = true;
            if (giveUp) giveUp();
        }
        for (int dots = 1; dots <= pauses::AnimationFrames; ++dots) {
            fx::SetTitle(effects, AttemptingFrame(dots));
            // The flag is read for each frame, so once it is cleared the rest of the cycle runs
            // through without pauses.
            if (connecting.load() != 0) fx::Sleep(effects, pauses::AnimationFrame);
        }
        ++cycles;
    } while (connecting.load() != 0);
    fx::EnableListenButton(effects, true);
}

}  // namespace chat::transfer
