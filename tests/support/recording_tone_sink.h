// SPDX-License-Identifier: MIT
#pragma once
// A tone sink for tests: records every tone it is asked to play. It returns
// at once unless asked to take each tone's duration, so that tests of beep
// sequences need not wait for them.
//
//   auto tones = std::make_shared<ToneRecording>();
//   sound::SetSink(std::make_unique<RecordingToneSink>(tones));
//   ... code that beeps ...
//   EXPECT_EQ(tones->Played(), (std::vector<RecordedTone>{{1000, 50}, {1200, 50}}));

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound/tone.h"

struct RecordedTone {
    int frequencyHz = 0;
    int durationMs = 0;
    bool operator==(const RecordedTone&) const = default;
};

// Shared between the sink (owned by the sound layer) and the test.
class ToneRecording {
public:
    void Add(int frequencyHz, int durationMs) {
        std::lock_guard lock(mutex_);
        tones_.push_back({frequencyHz, durationMs});
    }
    std::vector<RecordedTone> Played() const {
        std::lock_guard lock(mutex_);
        return tones_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        tones_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<RecordedTone> tones_;
};

class RecordingToneSink final : public sound::ToneSink {
public:
    explicit RecordingToneSink(std::shared_ptr<ToneRecording> recording, bool takeDuration = false)
        : recording_(std::move(recording)), takeDuration_(takeDuration) {}

    void Play(int frequencyHz, int durationMs) override {
        recording_->Add(frequencyHz, durationMs);
        if (takeDuration_ && durationMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
    }

private:
    std::shared_ptr<ToneRecording> recording_;
    bool takeDuration_;
};
