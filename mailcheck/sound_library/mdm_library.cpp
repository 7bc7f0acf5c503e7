// SPDX-License-Identifier: MIT
// The multimedia string interface as a shared library loaded at run time:
// mciSendString understands the commands of mci_command.h and plays sound
// files, decoded with libsndfile and played through ALSA's default device.
// "open" decodes the whole file; "play ... wait" returns when the sound has
// ended. Without a playback device "play" fails; nothing blocks.

#include <alsa/asoundlib.h>
#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mailcheck/sound_library/mci_command.h"

namespace {

// Return codes: 0 is success.
enum : std::uint32_t {
    Ok = 0,
    UnknownCommand = 1,
    CannotOpenFile = 2,
    NoDevice = 3,
    UnknownAlias = 4,
    AliasInUse = 5,
    PlaybackFailed = 6,
};

// Counted over all channels together: 57,600,000 values, or about 115 MB as 16-bit samples. A mono
// file at 48 kHz may therefore last twenty minutes.
constexpr sf_count_t MaxSamples = 48000LL * 2 * 600;  // ten minutes of stereo at 48 kHz

struct Sound {
    // One value per channel for each frame, in turn; a stereo frame is two neighbouring entries.
    std::vector<short> samples;  // interleaved
    int channels = 0;
    int rate = 0;
    int volume = 100;
};

// Guards the map and the sounds in it. It is held only for lookups, changes and copying, not while
// a file is decoded or a sound is played.
std::mutex devicesMutex;
// The function-local static is built on first use, and the language makes that initialisation
// thread-safe. Callers take devicesMutex before using the map.
std::map<std::string, Sound>& Devices() {
    static std::map<std::string, Sound> devices;
    return devices;
}

std::uint32_t Open(const mci::Command& c) {
    SF_INFO info{};
    SNDFILE* file = sf_open(c.file.c_str(), SFM_READ, &info);
    if (file == nullptr) return CannotOpenFile;
    Sound sound;
    sound.channels = info.channels;
    sound.rate = info.samplerate;
    const sf_count_t total = info.frames * info.channels;
    // Checked before the buffer is allocated, since these numbers come from the file's header. The
    // lower bound on channels also keeps the division in Play away from zero.
    if (info.channels <= 0 || info.channels > 8 || info.samplerate <= 0 || total <= 0 || total > MaxSamples) {
        sf_close(file);
        return CannotOpenFile;
    }
    sound.samples.resize(static_cast<std::size_t>(total));
    const sf_count_t read = sf_read_short(file, sound.samples.data(), total);
    sf_close(file);
    // The decoder may deliver fewer samples than the header promised; trimming keeps the unfilled
    // zeros from being played as silence. A negative count is treated as none.
    sound.samples.resize(static_cast<std::size_t>(read < 0 ? 0 : read));
    std::lock_guard lock(devicesMutex);
    // emplace leaves an existing entry untouched, so opening a used alias keeps the earlier sound.
    // Decoding comes first, so a bad file is reported as CannotOpenFile even when the alias is
    // taken.
    if (!Devices().emplace(c.alias, std::move(sound)).second) return AliasInUse;
    return Ok;
}

std::uint32_t Play(const Sound& sound) {
    snd_pcm_t* pcm = nullptr;
    // Opened non-blocking so that a busy device fails at once instead of waiting for its owner.
    // The next call restores blocking mode, which lets snd_pcm_writei wait for buffer space.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return NoDevice;
    snd_pcm_nonblock(pcm, 0);
    // The last two arguments allow ALSA to resample in software and ask for a latency of 200,000
    // microseconds, 0.2 seconds.
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(sound.channels), static_cast<unsigned>(sound.rate), 1,
                           200000) < 0) {
        snd_pcm_close(pcm);
        return NoDevice;
    }
    std::vector<short> scaled(sound.samples);
    // The product is computed as int, so 32767 * 100 does not overflow. With the volume in 0..100
    // the result fits a short again: 1000 at volume 50 becomes 500.
    for (short& s : scaled) s = static_cast<short>(s * sound.volume / 100);
    // ALSA counts frames, not samples, so the offset into the buffer below is multiplied by the
    // channel count. An incomplete last frame is dropped by the division.
    const std::size_t frames = scaled.size() / static_cast<std::size_t>(sound.channels);
    std::size_t done = 0;
    std::uint32_t result = Ok;
    while (done < frames) {
        const snd_pcm_sframes_t n = snd_pcm_writei(
            pcm, scaled.data() + done * static_cast<std::size_t>(sound.channels), frames - done);
        if (n < 0) {
            // Recovery handles an underrun, a suspend or an interrupted call. As done has not
            // moved, the same frames are written again; other errors end the playback.
            if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) {
                result = PlaybackFailed;
                break;
            }
            continue;
        }
        // A write may accept fewer frames than offered, so the loop goes on from the first frame
        // not yet taken.
        done += static_cast<std::size_t>(n);
    }
    // Writing only queues the frames; draining waits until they have been heard. Closing without
    // it would cut off the end of the sound.
    if (result == Ok) snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return result;
}

std::uint32_t Run(const mci::Command& c) {
    switch (c.verb) {
        case mci::Verb::Open:
            return Open(c);
        case mci::Verb::SetVolume: {
            std::lock_guard lock(devicesMutex);
            const auto it = Devices().find(c.alias);
            if (it == Devices().end()) return UnknownAlias;
            it->second.volume = c.volume;
            return Ok;
        }
        case mci::Verb::Play: {
            // The sound is copied under the lock and played after its release, so other threads
            // can open, close or change sounds meanwhile. Closing the alias or setting its volume
            // does not affect a sound already playing.
            Sound copy;
            {
                std::lock_guard lock(devicesMutex);
                const auto it = Devices().find(c.alias);
                if (it == Devices().end()) return UnknownAlias;
                copy = it->second;
            }
            return Play(copy);
        }
        case mci::Verb::Close: {
            std::lock_guard lock(devicesMutex);
            return Devices().erase(c.alias) != 0 ? Ok : UnknownAlias;
        }
    }
    // Reached only if the verb holds a value outside the four enumerators.
    return UnknownCommand;
}

const char* ErrorText(std::uint32_t error) {
    switch (error) {
        case Ok:
            return "The command succeeded.";
        case UnknownCommand:
            return "The command is not understood.";
        case CannotOpenFile:
            return "The sound file cannot be opened or decoded.";
        case NoDevice:
            return "No sound device is available.";
        case UnknownAlias:
            return "No device is open under that alias.";
        case AliasInUse:
            return "A device is already open under that alias.";
        case PlaybackFailed:
            return "The sound could not be played.";
        default:
            return "Unknown error.";
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::uint32_t mciSendString(const char* command, char* returnText,
                                                                   std::uint32_t returnLength, std::uintptr_t,
                                                                   std::uint32_t) {
    // Cleared before the command is examined, so the caller finds an empty string on failure too.
    // No command writes anything more into it.
    if (returnText != nullptr && returnLength > 0) returnText[0] = '\0';
    if (command == nullptr) return UnknownCommand;
    const std::optional<mci::Command> parsed = mci::ParseCommand(command);
    if (!parsed) return UnknownCommand;
    return Run(*parsed);
}

__attribute__((visibility("default"))) std::uint32_t mciGetErrorString(std::uint32_t error, char* text,
                                                                       std::uint32_t length) {
    if (text == nullptr || length == 0) return 1;
    const char* message = ErrorText(error);
    // strncpy adds no terminator when the message fills the space, hence the explicit one on the
    // next line. A length of 5 yields "The " and the terminator.
    std::strncpy(text, message, length - 1);
    text[length - 1] = '\0';
    return 0;
}

}  // extern "C"
