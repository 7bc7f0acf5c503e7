// SPDX-License-Identifier: MIT
#pragma once
// Byte and text helpers both programs use on their fixed-size texts and
// network buffers. None of them keeps state; all may be called from any thread.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// Copies the source bytes into target starting at position (no terminator is
// added) and returns the position after the last byte written. Bytes that
// would land past the end of target are not written: the result is then
// smaller than position + source.size() (position itself when none fit).
std::size_t CopyBytes(std::span<char> target, std::size_t position, std::string_view source);

// Removes the first n characters of text in place and returns 1; a text of
// fewer than n characters stays unchanged and the result is 0.
int DropLeading(std::string& text, std::size_t n);

// Inserts c in front of text. Returns false, leaving text unchanged, when the
// longer text cannot be allocated.
bool InsertChar(std::string& text, char c);

// Removes every occurrence of c from text in place.
void RemoveChar(std::string& text, char c);
