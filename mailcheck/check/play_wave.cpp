// SPDX-License-Identifier: MIT
#include "mailcheck/check/play_wave.h"

#include <dlfcn.h>

#include <atomic>

#include "mailcheck/state/checker_flags.h"
#include "platform/process/process.h"

namespace mailcheck {
namespace {

// Null until LoadMultimedia has found both entry points, and not reset afterwards. Atomic, so one
// thread can send while another loads.
std::atomic<MciSendStringFn> SendFn{nullptr};

// The copy beside the executable wins; the bare name leaves the search to the dynamic linker.
void* OpenLibrary() {
    const std::string own = process::OwnExecutable();
    const std::size_t slash = own.rfind('/');
    if (slash != std::string::npos) {
        if (void* beside =
                ::dlopen((own.substr(0, slash + 1) + MultimediaLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL))
            return beside;
    }
    return ::dlopen(MultimediaLibraryName, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

// A success is kept and the library is not opened again; a failure is not remembered, so the next
// call tries anew.
bool LoadMultimedia() {
    if (SendFn.load() == nullptr) {
        void* library = OpenLibrary();
        if (library != nullptr) {
            auto send = reinterpret_cast<MciSendStringFn>(::dlsym(library, "mciSendString"));
            auto error = reinterpret_cast<MciGetErrorStringFn>(::dlsym(library, "mciGetErrorString"));
            // The error function is not kept, but a library without it is turned down and closed.
            if (send != nullptr && error != nullptr) {
                // The handle is dropped without dlclose, which keeps this pointer valid.
                SendFn = send;
            } else {
                ::dlclose(library);
            }
        }
    }
    AudioAvailable = SendFn.load() != nullptr ? 1 : 0;
    return AudioAvailable != 0;
}

// No buffer is passed for the return text, so only the result code comes back.
std::uint32_t SendMultimediaString(const std::string& command) {
    const MciSendStringFn send = SendFn.load();
    if (send == nullptr) return 1;
    return send(command.c_str(), nullptr, 0, 0, 0);
}

int PlayWave(const MultimediaSender& send, const std::string& fileName, int volume) {
    if (fileName.empty()) return 0;
    const std::string alias = SoundAlias;
    // When open fails there is no alias yet and so nothing to close. After it succeeds, every path
    // sends close.
    if (send("open " + fileName + " alias " + alias + " shareable wait") != 0) return 0;
    const std::string close = "close " + alias + " wait";
    // If setting the volume fails, play is not sent. The "wait" makes play return once the sound
    // is over, so the close does not cut it off.
    if (send("set " + alias + " audio volume " + std::to_string(volume) + " wait") != 0 ||
        send("play " + alias + " wait") != 0) {
        send(close);
        return 0;
    }
    send(close);
    return 1;
}

}  // namespace mailcheck
