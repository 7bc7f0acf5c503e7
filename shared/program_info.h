// SPDX-License-Identifier: MIT
#pragma once
// "--help" and "--version" of both programs. Asked for anywhere on the command
// line, the program prints the text to standard output and ends with code 0,
// before it looks for a window system, opens a window or touches its profile.
// "--help" (or "-h") wins when both are given.

#include <string_view>

enum class InfoRequest { None, Help, Version };

inline InfoRequest InfoRequestOf(int argc, const char* const* argv) {
    InfoRequest request = InfoRequest::None;
    for (int n = 1; n < argc; ++n) {
        const std::string_view arg = argv[n];
        if (arg == "--help" || arg == "-h") return InfoRequest::Help;
        if (arg == "--version") request = InfoRequest::Version;
    }
    return request;
}
