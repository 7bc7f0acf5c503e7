// SPDX-License-Identifier: MIT
#pragma once
// A fixed-capacity text that several threads read and write: every access
// takes a small lock, so a reader sees either the old or the new whole value.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

class SharedText {
public:
    // capacity counts the terminator of the original fixed buffers: a
    // SharedText(260) holds at most 259 characters.
    explicit SharedText(std::size_t capacity = 260) : capacity_(capacity) {}
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    void Set(std::string_view text) {
        std::lock_guard lock(mutex_);
        value_.assign(text.substr(0, capacity_ - 1));
    }
    std::string Get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    bool Empty() const {
        std::lock_guard lock(mutex_);
        return value_.empty();
    }
    std::size_t Capacity() const { return capacity_; }

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::string value_;
};
