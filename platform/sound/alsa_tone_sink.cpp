// SPDX-License-Identifier: MIT
#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/sound/tone.h"

namespace sound {

namespace {

constexpr unsigned SampleRate = 44100;
constexpr unsigned LatencyUs = 50000;
constexpr double Amplitude = 0.3 * 32767;
constexpr int RampMs = 4;  // fade in and out so that tones do not click

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The sound library is loaded on the first tone, not at program start: most
// starts never play one, and loading it costs start-up time.
struct Alsa {
    decltype(&snd_lib_error_set_handler) set_error_handler = nullptr;
    decltype(&snd_pcm_open) open = nullptr;
    decltype(&snd_pcm_set_params) set_params = nullptr;
    decltype(&snd_pcm_nonblock) nonblock = nullptr;
    decltype(&snd_pcm_writei) writei = nullptr;
    decltype(&snd_pcm_recover) recover = nullptr;
    decltype(&snd_pcm_prepare) prepare = nullptr;
    decltype(&snd_pcm_drain) drain = nullptr;
    decltype(&snd_pcm_close) close = nullptr;
};

template <typename F>
bool Resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

// The loaded library's functions, or nullptr when it is missing (no tones then).
// Loaded once and kept for the life of the program.
const Alsa* LoadAlsa() {
    static const Alsa* const loaded = []() -> const Alsa* {
        void* library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static Alsa alsa;
        if (!Resolve(library, "snd_lib_error_set_handler", alsa.set_error_handler) ||
            !Resolve(library, "snd_pcm_open", alsa.open) ||
            !Resolve(library, "snd_pcm_set_params", alsa.set_params) ||
            !Resolve(library, "snd_pcm_nonblock", alsa.nonblock) ||
            !Resolve(library, "snd_pcm_writei", alsa.writei) ||
            !Resolve(library, "snd_pcm_recover", alsa.recover) ||
            !Resolve(library, "snd_pcm_prepare", alsa.prepare) ||
            !Resolve(library, "snd_pcm_drain", alsa.drain) ||
            !Resolve(library, "snd_pcm_close", alsa.close)) {
            ::dlclose(library);
            return nullptr;
        }
        alsa.set_error_handler(IgnoreAlsaError);
        return &alsa;
    }();
    return loaded;
}

// Samples of one tone; a frequency the device cannot play is silence.
std::vector<std::int16_t> SineSamples(int frequencyHz, int durationMs) {
    const std::size_t count = static_cast<std::size_t>(durationMs) * SampleRate / 1000;
    std::vector<std::int16_t> samples(count, 0);
    if (frequencyHz <= 0 || static_cast<unsigned>(frequencyHz) >= SampleRate / 2) return samples;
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
    AlsaToneSink(const Alsa& alsa, snd_pcm_t* pcm) : alsa_(alsa), pcm_(pcm) {}
    ~AlsaToneSink() override { alsa_.close(pcm_); }
    AlsaToneSink(const AlsaToneSink&) = delete;
    AlsaToneSink& operator=(const AlsaToneSink&) = delete;

    void Play(int frequencyHz, int durationMs) override {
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
            snd_pcm_sframes_t n = alsa_.writei(pcm_, samples.data() + done, samples.size() - done);
            if (n < 0) n = alsa_.recover(pcm_, static_cast<int>(n), 1);
            if (n < 0) {
                alsa_.prepare(pcm_);
                return;
            }
            done += static_cast<std::size_t>(n);
        }
        alsa_.drain(pcm_);
        alsa_.prepare(pcm_);
    }

    const Alsa& alsa_;
    std::mutex mutex_;
    snd_pcm_t* pcm_;
};

}  // namespace

std::unique_ptr<ToneSink> MakeAlsaSink() {
    const Alsa* alsa = LoadAlsa();
    if (!alsa) return nullptr;
    snd_pcm_t* pcm = nullptr;
    // Non-blocking open: a busy or missing device fails at once.
    if (alsa->open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
    if (alsa->set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, SampleRate, 1,
                         LatencyUs) < 0 ||
        alsa->nonblock(pcm, 0) < 0) {
        alsa->close(pcm);
        return nullptr;
    }
    return std::make_unique<AlsaToneSink>(*alsa, pcm);
}

}  // namespace sound
