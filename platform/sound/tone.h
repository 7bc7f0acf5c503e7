// SPDX-License-Identifier: MIT
#pragma once
// Tones: a frequency for a duration. A tone always takes its duration, with
// or without a sound device. Every tone is also kept in a log that the
// automation interface reads.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace sound {

struct Tone {
    int frequencyHz = 0;
    int durationMs = 0;
    std::int64_t startedAtMs = 0;  // steady clock, milliseconds
};

class ToneSink {
public:
    virtual ~ToneSink() = default;
    // Plays the tone and returns when it has sounded (duration elapsed).
    virtual void Play(int frequencyHz, int durationMs) = 0;
};

// Real audio through ALSA when a device opens, otherwise a silent sink that
// sleeps for the duration.
std::unique_ptr<ToneSink> MakeDefaultSink();
// The sink without a device: it only takes the tone's duration.
std::unique_ptr<ToneSink> MakeSilentSink();
// A sine-tone sink on the default ALSA playback device, or nullptr when no
// device opens (the attempt does not wait for a busy device).
std::unique_ptr<ToneSink> MakeAlsaSink();
// Replaces the sink used by Beep (tests swap in a recording one).
void SetSink(std::unique_ptr<ToneSink> sink);

// Plays one tone on the calling thread (blocks for its duration) and logs it.
void Beep(int frequencyHz, int durationMs);

// The tones played so far, oldest first (at most the last 1000).
std::vector<Tone> ToneLog();
void ClearToneLog();

}  // namespace sound
