// SPDX-License-Identifier: MIT
#include "platform/window/contrast.h"

#include <cmath>
#include <initializer_list>

namespace win {
namespace {

double Channel(std::uint32_t value) {
    const double c = static_cast<double>(value & 0xFF) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// rgb moved by t (0..1) towards target, channel by channel.
std::uint32_t Mix(std::uint32_t rgb, std::uint32_t target, double t) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double from = static_cast<double>((rgb >> shift) & 0xFF);
        const double to = static_cast<double>((target >> shift) & 0xFF);
        const auto v = static_cast<std::uint32_t>(std::lround(from + (to - from) * t));
        out |= (v & 0xFF) << shift;
    }
    return out;
}

}  // namespace

double RelativeLuminance(std::uint32_t rgb) {
    return 0.2126 * Channel(rgb >> 16) + 0.7152 * Channel(rgb >> 8) + 0.0722 * Channel(rgb);
}

double ContrastRatio(std::uint32_t a, std::uint32_t b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

std::uint32_t PlainTextOn(std::uint32_t back) {
    back &= 0xFFFFFF;
    return ContrastRatio(0x000000, back) >= ContrastRatio(0xFFFFFF, back) ? 0x000000 : 0xFFFFFF;
}

std::uint32_t ReadableOn(std::uint32_t fore, std::uint32_t back) {
    fore &= 0xFFFFFF;
    back &= 0xFFFFFF;
    if (ContrastRatio(fore, back) >= ReadableContrast) return fore;
    const std::uint32_t target = PlainTextOn(back);
    // The smallest step towards the target that is readable. A text lighter
    // than a light background first loses contrast on the way to black, so
    // the steps are walked in order rather than halved.
    constexpr int Steps = 128;
    for (int step = 1; step < Steps; ++step) {
        const std::uint32_t shown = Mix(fore, target, static_cast<double>(step) / Steps);
        if (ContrastRatio(shown, back) >= ReadableContrast) return shown;
    }
    return target;
}

bool IsDarkPalette(std::uint32_t windowBackground, std::uint32_t windowText) {
    return RelativeLuminance(windowBackground) < RelativeLuminance(windowText);
}

}  // namespace win
