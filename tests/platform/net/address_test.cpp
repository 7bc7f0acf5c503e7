// SPDX-License-Identifier: MIT
#include "platform/net/address.h"

#include <gtest/gtest.h>

namespace net {
namespace {

struct DottedCase {
    const char* text;
    bool valid;
    std::uint32_t value;
};

TEST(ParseDotted, AcceptsOnlyFourDecimalParts) {
    const DottedCase cases[] = {
        {"127.0.0.1", true, 0x7f000001},
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xffffffff},
        {"192.168.001.010", true, 0xc0a8010a},  // leading zeros are decimal
        {"000.00.00.000", true, 0},             // the connecting side's origin text
        {"6.66.66.999", false, 0},              // the encrypted line's origin text
        {"256.1.1.1", false, 0},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"127.1", false, 0},
        {"0x7f.0.0.1", false, 0},
        {"1..2.3", false, 0},
        {".1.2.3", false, 0},
        {"1.2.3.", false, 0},
        {"1.2.3.4 ", false, 0},
        {" 1.2.3.4", false, 0},
        {"1.2.3.0004", false, 0},
        {"-1.2.3.4", false, 0},
        {"+1.2.3.4", false, 0},
        {"", false, 0},
        {"host.example", false, 0},
    };
    for (const DottedCase& c : cases) {
        const auto parsed = ParseDotted(c.text);
        EXPECT_EQ(parsed.has_value(), c.valid) << c.text;
        // The value is compared only when a result exists and was expected. A wrong verdict has
        // been reported by the line above, and an empty result must not be read.
        if (parsed && c.valid) {
            EXPECT_EQ(parsed->value, c.value) << c.text;
        }
    }
}

TEST(FormatDotted, RoundTrips) {
    // Only texts without leading zeros can come back unchanged, since 010 and 10 parse to the same
    // value.
    for (const char* text : {"127.0.0.1", "0.0.0.0", "10.20.30.40", "255.255.255.255"}) {
        const auto parsed = ParseDotted(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(FormatDotted(*parsed), text);
    }
}

TEST(ResolveHost, TakesDottedAddressesAndLocalNames) {
    EXPECT_EQ(ResolveHost("127.0.0.2"), Ipv4Address{0x7f000002});
    const auto local = ResolveHost("localhost");
    ASSERT_TRUE(local);
    // The name may map to any loopback address, so only the top byte is compared: 0x7f000001 >> 24
    // is 127.
    EXPECT_EQ(local->value >> 24, 127u);
    EXPECT_FALSE(ResolveHost(""));
}

}  // namespace
}  // namespace net
