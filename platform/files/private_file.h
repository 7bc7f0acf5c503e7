// SPDX-License-Identifier: MIT
#pragma once
// Writing files whole or not at all: plain POSIX, no Qt.

#include <cstddef>
#include <string>
#include <string_view>

namespace files {

// Writes all of bytes to fd, going on after signals; false on any error.
bool WriteAll(int fd, std::string_view bytes);

// Writes bytes into a new file made from tempTemplate (a path ending in
// "XXXXXX", in the target's folder), mode 0600, flushes it to the disk and
// renames it over target. Every step is checked: on any failure target keeps
// its old contents and the new file is removed.
bool ReplacePrivateFile(const std::string& target, std::string_view bytes, std::string tempTemplate);

enum class ReadResult { Read, Missing, Unreadable };
// Reads at most maxBytes from the start of the file into bytes (a shorter
// file gives what it holds).
ReadResult ReadFileHead(const std::string& path, std::size_t maxBytes, std::string& bytes);

}  // namespace files
