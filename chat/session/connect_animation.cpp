// SPDX-License-Identifier: MIT
#include "chat/session/connect_animation.h"

namespace chat {

// Redraws the title in cycles of growing dots until fx.connecting() turns false; reaching the
// cycle limit calls fx.cutOff() but does not itself end the loop.
void RunConnectAnimation(const std::string& address, const AnimationEffects& fx) {
    int cycles = 0;
    bool cut = false;
    const std::string frame = "Attempting connection at " + address + " ";
    while (fx.connecting()) {
        if (cycles >= AnimationCycles && !cut) {
            fx.cutOff();
            cut = true;
        }
        for (int dots = 1; dots <= AnimationFrames; ++dots) {
            fx.setTitle(frame + std::string(static_cast<std::size_t>(dots), '.'));
            // Once connecting ends, the cycle's remaining frames are drawn without waiting.
            if (fx.connecting()) fx.sleep(AnimationFrameMs);
        }
        ++cycles;
    }
}

}  // namespace chat
