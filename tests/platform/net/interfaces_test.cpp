// SPDX-License-Identifier: MIT
#include "platform/net/interfaces.h"

#include <gtest/gtest.h>

namespace net {
namespace {

// Checks which address is picked as dial-up and which as local network from a list of interfaces,
// and where that list comes from. The choice looks at exact names first and falls back to flags,
// and an interface of another family or a loopback is passed over. The two helpers build entries
// for made-up lists, so these cases do not depend on the machine. The scan tests at the end use
// the real system and an injected source.
NetInterface Named(const char* name, const char* address) {
    NetInterface entry;
    entry.name = name;
    entry.address = *ParseDotted(address);
    return entry;  // no flags: only its name can make it count
}

// Adds flags to a named entry. The cases give it names the choice does not know, so that only the
// flags can decide.
NetInterface Flagged(const char* name, const char* address, bool up, bool broadcast, bool pointToPoint,
                     bool loopback = false) {
    NetInterface entry = Named(name, address);
    entry.up = up;
    entry.broadcast = broadcast;
    entry.pointToPoint = pointToPoint;
    entry.loopback = loopback;
    return entry;
}

// One list is asked both questions, and an empty string means that no interface qualifies.
struct ChoiceCase {
    const char* what;
    std::vector<NetInterface> interfaces;
    const char* dialUp;
    const char* localNetwork;
};

TEST(InterfaceChoice, FollowsNamesThenFlags) {
    NetInterface ipv6ish = Named("lan0", "10.9.9.9");
    // The name would match, so only the family can keep this entry out.
    ipv6ish.family = 10;
    const ChoiceCase cases[] = {
        {"nothing", {}, "", ""},
        {"lan0 and ppp0",
         {Named("lan0", "10.0.0.5"), Named("ppp0", "203.0.113.7")},
         "203.0.113.7",
         "10.0.0.5"},
        {"sl0 only", {Named("sl0", "198.51.100.2")}, "198.51.100.2", ""},
        {"last named wins",
         {Named("ppp0", "1.1.1.1"), Named("sl0", "2.2.2.2"), Named("lan0", "3.3.3.3"),
          Named("lan0", "4.4.4.4")},
         "2.2.2.2",
         "4.4.4.4"},
        {"names differ in case or a character",
         {Named("PPP0", "1.1.1.1"), Named("ppp1", "2.2.2.2"), Named("Lan0", "3.3.3.3"),
          Named("sl00", "4.4.4.4"), Named("lan", "5.5.5.5")},
         "",
         ""},
        {"family other than 2 never counts", {ipv6ish}, "", ""},
        {"loopback is never chosen", {Flagged("lo", "127.0.0.1", true, false, false, true)}, "", ""},
        {"first broadcast interface that is up",
         {Flagged("eth0", "192.0.2.1", false, true, false), Flagged("eth1", "192.0.2.2", true, true, false),
          Flagged("eth2", "192.0.2.3", true, true, false)},
         "",
         "192.0.2.2"},
        {"first point-to-point interface that is up",
         {Flagged("tun0", "100.64.0.1", false, false, true), Flagged("wg0", "100.64.0.2", true, false, true)},
         "100.64.0.2",
         ""},
        {"named interfaces win over flagged ones",
         {Flagged("eth0", "192.0.2.1", true, true, false), Flagged("tun0", "100.64.0.1", true, false, true),
          Named("lan0", "10.0.0.5"), Named("ppp0", "203.0.113.7")},
         "203.0.113.7",
         "10.0.0.5"},
    };
    for (const ChoiceCase& c : cases) {
        EXPECT_EQ(DialUpAddress(c.interfaces), c.dialUp) << c.what;
        EXPECT_EQ(LocalNetworkAddress(c.interfaces), c.localNetwork) << c.what;
    }
}

TEST(InterfaceScan, SystemListHoldsTheLoopback) {
    const InterfaceScan scan = SystemInterfaces();
    ASSERT_EQ(scan.status, ScanOk);
    // The loopback is the one interface a test machine can be expected to have, so the test asks
    // for nothing else by address.
    bool sawLoopback = false;
    for (const NetInterface& entry : scan.interfaces) {
        EXPECT_EQ(entry.family, InternetFamily);
        if (entry.loopback && entry.address == LoopbackAddress) sawLoopback = true;
    }
    EXPECT_TRUE(sawLoopback);
}

TEST(InterfaceScan, InjectedSourceReplacesTheSystemUntilCleared) {
    SetInterfaceSource([] { return InterfaceScan{ScanNoList, {}}; });
    EXPECT_EQ(ScanInterfaces().status, ScanNoList);
    // The injected source stays in force after the call that set it. Without this reset, later
    // scans in the same process would go on reporting that there is no list.
    SetInterfaceSource({});
    EXPECT_EQ(ScanInterfaces().status, ScanOk);
}

}  // namespace
}  // namespace net
