// SPDX-License-Identifier: MIT
// Readable text colours: contrast ratios and the shade a coloured text is
// shown in so that it reads on its background.

#include "platform/window/contrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The hue of a colour in degrees; -1 for greys.
double Hue(std::uint32_t rgb) {
    const double r = (rgb >> 16 & 0xFF) / 255.0, g = (rgb >> 8 & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    const double high = std::max({r, g, b}), low = std::min({r, g, b}), span = high - low;
    if (span < 1e-9) return -1;
    double h = high == r   ? std::fmod((g - b) / span, 6.0)
               : high == g ? (b - r) / span + 2
                           : (r - g) / span + 4;
    h *= 60;
    return h < 0 ? h + 360 : h;
}

double HueDistance(double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, 360 - d);
}

TEST(ContrastTest, RatiosFollowTheWcagDefinition) {
    EXPECT_NEAR(win::ContrastRatio(0xFFFFFF, 0x000000), 21.0, 1e-9);
    EXPECT_NEAR(win::ContrastRatio(0x000000, 0xFFFFFF), 21.0, 1e-9);
    EXPECT_NEAR(win::ContrastRatio(0x336699, 0x336699), 1.0, 1e-9);
    // Published pairs: #777777 on white is just below 4.5, #767676 just above.
    EXPECT_LT(win::ContrastRatio(0x777777, 0xFFFFFF), 4.5);
    EXPECT_GE(win::ContrastRatio(0x767676, 0xFFFFFF), 4.5);
    EXPECT_NEAR(win::ContrastRatio(0xFF0000, 0xFFFFFF), 4.0, 0.01);
}

// Every colour a program gives a text by index, on the backgrounds it meets:
// light and dark button faces and windows, the status colours, pale grey.
TEST(ContrastTest, EveryIndexedTextColourIsShownReadableInItsOwnHue) {
    const std::uint32_t backs[] = {0xFFFFFF, 0xEFEFEF, 0xCCCCCC, 0x00FFFF, 0xFF0000, 0xFFFF00,
                                   0x353535, 0x232629, 0x31363B, 0x000000, 0x808080, 0x0F3B3B};
    const std::uint32_t fores[] = {0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00,
                                   0x000000, 0x808080, 0x000080, 0x800000, 0x800080, 0x008000,
                                   0x008080, 0x808000, 0xCCCCCC, 0xFFFFFF};
    for (const std::uint32_t back : backs) {
        for (const std::uint32_t fore : fores) {
            const std::uint32_t shown = win::ReadableOn(fore, back);
            SCOPED_TRACE(testing::Message()
                         << std::hex << "text " << fore << " on " << back << " shown as " << shown);
            EXPECT_GE(win::ContrastRatio(shown, back), win::ReadableContrast);
            if (win::ContrastRatio(fore, back) >= win::ReadableContrast) {
                EXPECT_EQ(shown, fore);
            }
            // Red stays a red, yellow a yellow: only lighter or darker (black
            // and white are the last resort, when no shade of it reads).
            if (Hue(fore) >= 0 && shown != 0x000000 && shown != 0xFFFFFF) {
                EXPECT_LE(HueDistance(Hue(shown), Hue(fore)), 6.0);
            }
        }
    }
}

TEST(ContrastTest, ListenOnAndConnectedReadOnALightButton) {
    const std::uint32_t button = 0xEFEFEF;  // the light desktop's button face
    const std::uint32_t yellow = win::ReadableOn(0xFFFF00, button);
    EXPECT_EQ(yellow >> 16 & 0xFF, yellow >> 8 & 0xFF);  // a dark yellow
    EXPECT_EQ(yellow & 0xFF, 0u);
    EXPECT_GT(yellow >> 16 & 0xFF, 0x40u);  // not simply black
    const std::uint32_t red = win::ReadableOn(0xFF0000, button);
    EXPECT_EQ(red & 0xFFFF, 0u);  // still pure red, darker
    EXPECT_GE(win::ContrastRatio(red, button), 4.5);
}

TEST(ContrastTest, PlainTextIsBlackOrWhiteWhicheverReads) {
    const std::pair<std::uint32_t, std::uint32_t> table[] = {
        {0xFFFFFF, 0x000000}, {0x00FFFF, 0x000000}, {0xFF0000, 0x000000}, {0xCCCCCC, 0x000000},
        {0x000000, 0xFFFFFF}, {0x0F3B3B, 0xFFFFFF}, {0x353535, 0xFFFFFF}, {0x0000FF, 0xFFFFFF}};
    for (const auto& [back, text] : table) {
        EXPECT_EQ(win::PlainTextOn(back), text) << std::hex << back;
        EXPECT_GE(win::ContrastRatio(win::PlainTextOn(back), back), 4.5) << std::hex << back;
    }
}

TEST(ContrastTest, ADarkPaletteHasLightTextOnDarkWindows) {
    EXPECT_FALSE(win::IsDarkPalette(0xEFEFEF, 0x000000));
    EXPECT_TRUE(win::IsDarkPalette(0x31363B, 0xEFF0F1));
}

}  // namespace
