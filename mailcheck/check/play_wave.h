// SPDX-License-Identifier: MIT
#pragma once
// Sound files through the multimedia string interface: a shared library of
// ours ("courlet-mdm.so") loaded with dlopen at run time. Without it the
// program runs as before and PlayWave reports 0.

#include <cstdint>
#include <functional>
#include <string>

namespace mailcheck {

// The library's entry points, as C functions:
//   uint32_t mciSendString(const char* command, char* returnText, uint32_t returnLength,
//                          uintptr_t callbackWindow, uint32_t user);    0 on success
//   uint32_t mciGetErrorString(uint32_t error, char* text, uint32_t length);
using MciSendStringFn = std::uint32_t (*)(const char*, char*, std::uint32_t, std::uintptr_t, std::uint32_t);
using MciGetErrorStringFn = std::uint32_t (*)(std::uint32_t, char*, std::uint32_t);

inline constexpr const char* MultimediaLibraryName = "courlet-mdm.so";
inline constexpr const char* SoundAlias = "courletio";
inline constexpr int SoundVolume = 100;

// Loads the library from the folder of the program's executable, else by the
// linker's search; sets AudioAvailable to 1 only when both entry points are
// there. Returns AudioAvailable. The library stays loaded until the end.
bool LoadMultimedia();
// One command through the loaded library; 1 (failure) when none is loaded.
std::uint32_t SendMultimediaString(const std::string& command);

// The command texts PlayWave sends, in order, each answered by send (0 =
// success): open, set volume, play, close. Result 1 when the sound played.
using MultimediaSender = std::function<std::uint32_t(const std::string& command)>;
int PlayWave(const MultimediaSender& send, const std::string& fileName, int volume);

}  // namespace mailcheck
