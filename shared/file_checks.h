// SPDX-License-Identifier: MIT
#pragma once
// Existence tests for files and paths.

#include <cstddef>
#include <string>

// Longest path PathExists looks up in each program.
constexpr std::size_t ChatPathLimit = 1024;
constexpr std::size_t CheckerPathLimit = 260;

// True when at least one regular file matches the file pattern, which
// may hold the wildcards of glob() ("*", "?", "[...]"). Directories and other
// non-regular entries do not count; hidden files (names starting with ".")
// do, also when a wildcard stands for the leading ".". A symbolic link counts
// when it leads to a regular file.
bool FileExists(const std::string& fileSpec);

// False for a path longer than limit. Otherwise the path without one trailing
// "/" ("/" itself stays the root) is looked up with stat(): true for folders
// and files alike.
bool PathExists(const std::string& path, std::size_t limit);
