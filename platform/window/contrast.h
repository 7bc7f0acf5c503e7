// SPDX-License-Identifier: MIT
#pragma once
// Readable text colours: the contrast of two colours as WCAG 2 measures it
// (relative luminance, ratios from 1 to 21), and the colour a text is shown in
// so that it reaches a ratio of at least 4.5 against its background while
// keeping its hue. Colours are 0xRRGGBB. No widgets.

#include <cstdint>

namespace win {

inline constexpr double ReadableContrast = 4.5;

double RelativeLuminance(std::uint32_t rgb);
double ContrastRatio(std::uint32_t a, std::uint32_t b);

// The text colour as given when it is readable on back; otherwise the least
// change of it towards black or white (whichever contrasts more with back)
// that is, so red stays a red and yellow a yellow, only darker or lighter.
std::uint32_t ReadableOn(std::uint32_t fore, std::uint32_t back);

// Black or white, whichever contrasts more with back (at least 4.58 for any back).
std::uint32_t PlainTextOn(std::uint32_t back);

// A desktop palette is dark when its window background is darker than its text.
bool IsDarkPalette(std::uint32_t windowBackground, std::uint32_t windowText);

}  // namespace win
