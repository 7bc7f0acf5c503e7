// SPDX-License-Identifier: MIT
#include "platform/sound/tone.h"

#include <deque>
#include <mutex>
#include <utility>

namespace sound {

namespace {

constexpr std::size_t ToneLogLimit = 1000;

struct ToneState {
    std::mutex mutex;
    std::shared_ptr<ToneSink> sink;  // shared: a Beep in progress keeps the old sink alive
    std::deque<Tone> log;
};

// Lives as long as the process: worker threads may still beep while the
// program ends, so the state is never destroyed under them.
ToneState& State() {
    static auto* state = new ToneState;
    return *state;
}

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::unique_ptr<ToneSink> MakeDefaultSink() {
    if (auto alsa = MakeAlsaSink()) return alsa;
    return MakeSilentSink();
}

void SetSink(std::unique_ptr<ToneSink> sink) {
    std::shared_ptr<ToneSink> old;
    {
        std::lock_guard lock(State().mutex);
        old = std::exchange(State().sink, std::move(sink));
    }
    // old is released here, outside the lock.
}

void Beep(int frequencyHz, int durationMs) {
    if (durationMs < 0) durationMs = 0;
    std::shared_ptr<ToneSink> sink;
    {
        ToneState& state = State();
        std::lock_guard lock(state.mutex);
        if (!state.sink) state.sink = MakeDefaultSink();
        sink = state.sink;
        state.log.push_back(Tone{frequencyHz, durationMs, NowMs()});
        if (state.log.size() > ToneLogLimit) state.log.pop_front();
    }
    sink->Play(frequencyHz, durationMs);
}

std::vector<Tone> ToneLog() {
    std::lock_guard lock(State().mutex);
    return {State().log.begin(), State().log.end()};
}

void ClearToneLog() {
    std::lock_guard lock(State().mutex);
    State().log.clear();
}

}  // namespace sound
