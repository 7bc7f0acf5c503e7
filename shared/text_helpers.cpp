// SPDX-License-Identifier: MIT
#include "shared/text_helpers.h"

#include <algorithm>
#include <new>
#include <stdexcept>

// Edits byte buffers and strings in place: CopyBytes and DropLeading compare sizes first, and
// InsertChar turns allocation exceptions into false.
std::size_t CopyBytes(std::span<char> target, std::size_t position, std::string_view source) {
    // Must come first: the unsigned target.size() - position would wrap for a position past the
    // end.
    if (position >= target.size()) return position;
    // With a target of 10, position 8 and 5 source bytes, 2 are copied and 10 is returned.
    const std::size_t count = std::min(source.size(), target.size() - position);
    std::copy_n(source.data(), count, target.data() + position);
    return position + count;
}

int DropLeading(std::string& text, std::size_t n) {
    if (text.size() < n) return 0;
    text.erase(0, n);
    return 1;
}

bool InsertChar(std::string& text, char c) {
    try {
        text.insert(text.begin(), c);  // strong guarantee: unchanged on failure
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

void RemoveChar(std::string& text, char c) { std::erase(text, c); }
