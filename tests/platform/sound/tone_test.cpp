// SPDX-License-Identifier: MIT
#include "platform/sound/tone.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/recording_tone_sink.h"

namespace {

using Clock = std::chrono::steady_clock;

// The tone log and the sink are shared by the whole process, so the log is emptied before each
// test and the test's sink is taken out afterwards.
class ToneTest : public ::testing::Test {
protected:
    void SetUp() override { sound::ClearToneLog(); }
    void TearDown() override { sound::SetSink(nullptr); }
};

TEST_F(ToneTest, SilentSinkTakesTheToneDuration) {
    auto sink = sound::MakeSilentSink();
    const auto before = Clock::now();
    sink->Play(880, 120);
    // Only a lower bound is checked, since a busy machine can make the call take longer.
    EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(120));
}

TEST_F(ToneTest, BeepThroughTheSilentSinkTakesItsDuration) {
    sound::SetSink(sound::MakeSilentSink());
    const auto before = Clock::now();
    sound::Beep(440, 80);
    sound::Beep(660, 70);
    // Beep returns only after its tone, so the two durations add up: 80 + 70 = 150 ms.
    EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(150));
}

TEST_F(ToneTest, DefaultSinkWorksWithoutASoundDevice) {
    // With or without a device the default sink plays and takes the duration.
    auto sink = sound::MakeDefaultSink();
    ASSERT_NE(sink, nullptr);
    const auto before = Clock::now();
    sink->Play(1000, 60);
    EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(60));
}

TEST_F(ToneTest, LogRecordsFrequencyAndDurationInOrder) {
    // The sink is handed over to the sound code; the shared recording stays readable from here.
    auto recording = std::make_shared<ToneRecording>();
    sound::SetSink(std::make_unique<RecordingToneSink>(recording));
    sound::Beep(1200, 50);
    sound::Beep(600, 150);
    // A tone of no length still counts as an entry in both the log and the recording.
    sound::Beep(300, 0);

    const std::vector<sound::Tone> log = sound::ToneLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].frequencyHz, 1200);
    EXPECT_EQ(log[0].durationMs, 50);
    EXPECT_EQ(log[1].frequencyHz, 600);
    EXPECT_EQ(log[1].durationMs, 150);
    EXPECT_EQ(log[2].frequencyHz, 300);
    EXPECT_EQ(log[2].durationMs, 0);
    // Equal times are allowed because two beeps can start within the same millisecond.
    EXPECT_LE(log[0].startedAtMs, log[1].startedAtMs);
    EXPECT_LE(log[1].startedAtMs, log[2].startedAtMs);
    EXPECT_EQ(recording->Played(), (std::vector<RecordedTone>{{1200, 50}, {600, 150}, {300, 0}}));

    sound::ClearToneLog();
    EXPECT_TRUE(sound::ToneLog().empty());
}

TEST_F(ToneTest, LogKeepsTheLastThousandTones) {
    sound::SetSink(std::make_unique<RecordingToneSink>(std::make_shared<ToneRecording>()));
    // The frequency doubles as a sequence number: of 1005 tones the oldest five, 0 to 4, drop out,
    // leaving 5 to 1004.
    for (int i = 0; i < 1005; ++i) sound::Beep(i, 0);
    const std::vector<sound::Tone> log = sound::ToneLog();
    ASSERT_EQ(log.size(), 1000u);
    EXPECT_EQ(log.front().frequencyHz, 5);
    EXPECT_EQ(log.back().frequencyHz, 1004);
}

TEST_F(ToneTest, BeepsFromSeveralThreadsAreAllLogged) {
    auto recording = std::make_shared<ToneRecording>();
    sound::SetSink(std::make_unique<RecordingToneSink>(recording));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) sound::Beep(100 * (t + 1), 1);
        });
    }
    // Swapping the sink while others beep must be safe.
    sound::SetSink(std::make_unique<RecordingToneSink>(recording));
    // All threads must finish before counting. Both sinks feed the same recording, so 4 x 50 = 200
    // tones arrive there whichever sink played them.
    for (auto& th : threads) th.join();
    EXPECT_EQ(sound::ToneLog().size(), 200u);
    EXPECT_EQ(recording->Played().size(), 200u);
}

}  // namespace
