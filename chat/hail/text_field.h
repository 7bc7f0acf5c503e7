// SPDX-License-Identifier: MIT
#pragma once
// A zero-terminated text field at a fixed place of a stored record: the hail
// log's entries and the hailing list's records are made of them.

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace chat {

struct TextField {
    std::size_t offset;
    std::size_t size;  // terminator included
};

// The value as the field holds it: cut to size - 1 bytes and at a NUL.
inline std::string FitTextField(std::string_view value, TextField field) {
    value = value.substr(0, field.size - 1);
    return std::string(value.substr(0, value.find('\0')));
}

// Writes the fitted value into a zero-filled record.
inline void PutTextField(std::span<char> record, TextField field, std::string_view value) {
    const std::string fitted = FitTextField(value, field);
    std::copy(fitted.begin(), fitted.end(), record.begin() + static_cast<std::ptrdiff_t>(field.offset));
}

// Reads a field; a field without its terminator ends at its last byte.
inline std::string TakeTextField(std::span<const char> record, TextField field) {
    return FitTextField(std::string_view(record.data() + field.offset, field.size), field);
}

}  // namespace chat
