// SPDX-License-Identifier: MIT
#pragma once
// The title-bar animation of a pending connect: "Attempting connection at "
// the address, then one to eight dots, 50 ms a frame. After 26 cycles (about
// 10.4 seconds) the attempt is cut off; the animation runs until the connect
// worker says it is no longer connecting.

#include <functional>
#include <string>

namespace chat {

constexpr int AnimationCycles = 26;
constexpr int AnimationFrames = 8;
constexpr int AnimationFrameMs = 50;

struct AnimationEffects {
    std::function<void(const std::string& text)> setTitle;
    std::function<void(int ms)> sleep;
    std::function<bool()> connecting;  // false ends the animation
    std::function<void()> cutOff;      // closes the pending connection, once
};

void RunConnectAnimation(const std::string& address, const AnimationEffects& fx);

}  // namespace chat
