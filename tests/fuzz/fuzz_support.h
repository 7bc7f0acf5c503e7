// SPDX-License-Identifier: MIT
#pragma once
// Small helpers the fuzz targets share: a check that aborts (so libFuzzer and
// the replay both report it), and ways to cut one input into several.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace fuzz {

inline void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}
#define FUZZ_CHECK(condition) ::fuzz::Check((condition), #condition)

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input's parts between the separator "\0\xff" (a pair that real files
// and replies hardly hold); exactly `count` parts, the missing ones empty and
// the last one holding the rest.
inline std::vector<std::string_view> Parts(std::string_view input, std::size_t count) {
    constexpr std::string_view Separator("\0\xff", 2);
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < count) {
        const std::size_t at = input.find(Separator);
        if (at == std::string_view::npos) break;
        parts.push_back(input.substr(0, at));
        input.remove_prefix(at + Separator.size());
    }
    parts.push_back(input);
    parts.resize(count);
    return parts;
}

// The lengths of the reads a stream arrives in, drawn from a seed: mostly
// short, so that boundaries fall everywhere.
class Reads {
public:
    explicit Reads(std::uint32_t seed) : seed_(seed) {}
    std::size_t Next() {
        seed_ = seed_ * 1103515245u + 12345u;
        return (seed_ >> 16) % 8 == 0 ? 1 + (seed_ >> 8) % 4096 : 1 + (seed_ >> 8) % 40;
    }

private:
    std::uint32_t seed_;
};

}  // namespace fuzz
