// SPDX-License-Identifier: MIT
#include <alsa/asoundlib.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/sound/tone.h"

namespace sound {

namespace {

// Synthesizes each tone in memory and plays it through ALSA. The factory opens and configures the
// default device, and the sink owns that handle until destroyed. Play writes the samples under a
// mutex, then drains and prepares the device for the next tone. Playback errors are not reported:
// they cut the sound short, not the time Play takes.
constexpr unsigned SampleRate = 44100;
constexpr unsigned LatencyUs = 50000;
constexpr double Amplitude = 0.3 * 32767;
constexpr int RampMs = 4;  // fade in and out so that tones do not click

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Samples of one tone; a frequency the device cannot play is silence.
std::vector<std::int16_t> SineSamples(int frequencyHz, int durationMs) {
    // durationMs must not be negative, as the cast would make it a huge count; Play checks this.
    // 100 ms gives 4410 samples.
    const std::size_t count = static_cast<std::size_t>(durationMs) * SampleRate / 1000;
    std::vector<std::int16_t> samples(count, 0);
    if (frequencyHz <= 0 || static_cast<unsigned>(frequencyHz) >= SampleRate / 2) return samples;
    // 4 ms is 176 samples; a 1 ms tone has only 44, so its ramps shrink to 22 each and do not
    // overlap.
    const std::size_t ramp = std::min<std::size_t>(count / 2, RampMs * SampleRate / 1000);
    const double step = 2.0 * std::numbers::pi * frequencyHz / SampleRate;
    for (std::size_t i = 0; i < count; ++i) {
        double gain = 1.0;
        if (ramp > 0 && i < ramp) gain = static_cast<double>(i) / ramp;
        if (ramp > 0 && count - 1 - i < ramp) gain = static_cast<double>(count - 1 - i) / ramp;
        samples[i] = static_cast<std::int16_t>(std::lround(Amplitude * gain * std::sin(step * i)));
    }
    return samples;
}

class AlsaToneSink final : public ToneSink {
public:
    explicit AlsaToneSink(snd_pcm_t* pcm) : pcm_(pcm) {}
    ~AlsaToneSink() override { snd_pcm_close(pcm_); }
    AlsaToneSink(const AlsaToneSink&) = delete;
    AlsaToneSink& operator=(const AlsaToneSink&) = delete;

    void Play(int frequencyHz, int durationMs) override {
        // Fixed before waiting for the mutex, so time spent behind another tone counts towards
        // this duration.
        const auto ends = std::chrono::steady_clock::now() + std::chrono::milliseconds(durationMs);
        if (durationMs > 0) {
            const std::vector<std::int16_t> samples = SineSamples(frequencyHz, durationMs);
            std::lock_guard lock(mutex_);  // one tone at a time on the device
            Write(samples);
        }
        // A device that fails part-way still leaves the tone its full duration.
        std::this_thread::sleep_until(ends);
    }

private:
    void Write(const std::vector<std::int16_t>& samples) {
        std::size_t done = 0;
        while (done < samples.size()) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples.data() + done, samples.size() - done);
            // A successful recover returns 0, so done stays put and the same samples are written
            // again.
            if (n < 0) n = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
            if (n < 0) {
                snd_pcm_prepare(pcm_);
                return;
            }
            done += static_cast<std::size_t>(n);
        }
        snd_pcm_drain(pcm_);
        // Draining leaves the stream stopped; without prepare the next write would fail.
        snd_pcm_prepare(pcm_);
    }

    std::mutex mutex_;
    snd_pcm_t* pcm_;
};

}  // namespace

std::unique_ptr<ToneSink> MakeAlsaSink() {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(IgnoreAlsaError); });

    snd_pcm_t* pcm = nullptr;
    // Non-blocking open: a busy or missing device fails at once.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
    // One channel makes a frame one sample, as Write's counting assumes. Blocking mode is restored
    // because Write would give up on a full buffer's -EAGAIN.
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, SampleRate, 1,
                           LatencyUs) < 0 ||
        snd_pcm_nonblock(pcm, 0) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return std::make_unique<AlsaToneSink>(pcm);
}

}  // namespace sound
