// SPDX-License-Identifier: MIT
#include <thread>

#include "platform/sound/tone.h"

namespace sound {

namespace {

// Keeps a tone's timing without a device: Play ignores the frequency and blocks for the duration,
// returning at once for zero or less.
class SilentToneSink final : public ToneSink {
public:
    void Play(int /*frequencyHz*/, int durationMs) override {
        if (durationMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
    }
};

}  // namespace

std::unique_ptr<ToneSink> MakeSilentSink() { return std::make_unique<SilentToneSink>(); }

}  // namespace sound
