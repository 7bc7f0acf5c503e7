// SPDX-License-Identifier: MIT
#include "chat/state/local_address.h"

#include <gtest/gtest.h>

#include "chat/state/settings.h"

namespace chat {
namespace {

// Feeds made-up interface lists to the address lookup and checks which address comes out. Entry
// builds one interface that is up, and Use installs a list as the source of the next scans.
// RefreshLocalAddress then chooses by Settings.UseMachineIp, while InternetAddress and
// NetworkAddress each stand for one fixed choice. TearDown clears the source and the setting,
// since both are global.
net::NetInterface Entry(const char* name, const char* address) {
    net::NetInterface e;
    e.name = name;
    // The text must be a valid dotted address, because the parsed result is dereferenced directly.
    e.address = *net::ParseDotted(address);
    e.up = true;
    return e;
}

// Typical machines: a dial-up link and a network card, by their names.
const net::NetInterface Lan0 = Entry("lan0", "192.168.5.10");
const net::NetInterface Ppp0 = Entry("ppp0", "203.0.113.44");
const net::NetInterface Sl0 = Entry("sl0", "198.51.100.3");
// Entry does not set the loopback flag, so a lambda adds it while the object stays const.
const net::NetInterface Lo = [] {
    auto e = Entry("lo", "127.0.0.1");
    e.loopback = true;
    return e;
}();

class LocalAddressTest : public ::testing::Test {
protected:
    void Use(int status, std::vector<net::NetInterface> list) {
        // Captures by value, so the source still holds its list after Use has returned.
        net::SetInterfaceSource([=] { return net::InterfaceScan{status, list}; });
    }
    void TearDown() override {
        net::SetInterfaceSource({});
        Settings.UseMachineIp = 0;
    }
};

struct Case {
    const char* what;
    std::vector<net::NetInterface> list;
    // An empty text in these four columns means that no address is expected.
    const char* refreshInternetMode;  // UseMachineIp 0
    const char* refreshNetworkMode;   // UseMachineIp 1
    const char* internet;
    const char* network;
};

// The fallback goes one way: with only lan0 the internet choice takes its address, but with only
// ppp0 or sl0 the network choice stays empty. Names match by exact case.
TEST_F(LocalAddressTest, ChoosesByInterfaceName) {
    const Case cases[] = {
        {"lan0 and ppp0", {Lo, Lan0, Ppp0}, "203.0.113.44", "192.168.5.10", "203.0.113.44", "192.168.5.10"},
        {"only lan0: fallback", {Lo, Lan0}, "192.168.5.10", "192.168.5.10", "192.168.5.10", "192.168.5.10"},
        {"only ppp0", {Ppp0}, "203.0.113.44", "", "203.0.113.44", ""},
        {"only sl0", {Sl0}, "198.51.100.3", "", "198.51.100.3", ""},
        {"only the loopback", {Lo}, "", "", "", ""},
        {"names differing in case", {Entry("LAN0", "10.0.0.1"), Entry("Ppp0", "10.0.0.2")}, "", "", "", ""},
    };
    for (const Case& c : cases) {
        Use(net::ScanOk, c.list);
        Settings.UseMachineIp = 0;
        // 1 reports a scan that worked, even where the list yields no address.
        EXPECT_EQ(RefreshLocalAddress(LocalAddress), 1) << c.what;
        EXPECT_EQ(LocalAddress.Get(), c.refreshInternetMode) << c.what;
        Settings.UseMachineIp = 1;
        EXPECT_EQ(RefreshLocalAddress(LocalAddress), 1) << c.what;
        EXPECT_EQ(LocalAddress.Get(), c.refreshNetworkMode) << c.what;
        // The old text shows that an empty result is really written and not just left out.
        std::string text = "old";
        EXPECT_EQ(InternetAddress(text), 1) << c.what;
        EXPECT_EQ(text, c.internet) << c.what;
        text = "old";
        // *c.network is the first character, which is zero for an empty text: finding no network
        // address gives 0 here, unlike the other two functions.
        EXPECT_EQ(NetworkAddress(text), *c.network ? 1 : 0) << c.what;
        EXPECT_EQ(text, c.network) << c.what;
    }
}

TEST_F(LocalAddressTest, FailedScansGiveTheirCodeAndEmptyText) {
    for (const int status : {net::ScanNoSocket, net::ScanNoList}) {
        // The list is filled although the scan failed, so its entries must be ignored.
        Use(status, {Lan0, Ppp0});
        LocalAddress.Set("10.9.9.9");
        EXPECT_EQ(RefreshLocalAddress(LocalAddress), status);
        EXPECT_EQ(LocalAddress.Get(), "");
        std::string text = "old";
        EXPECT_EQ(InternetAddress(text), status);
        EXPECT_EQ(text, "");
        text = "old";
        EXPECT_EQ(NetworkAddress(text), status);
        EXPECT_EQ(text, "");
    }
}

// The machine's own interfaces are unknown, so only the form of the text can be checked, and an
// empty one is accepted.
TEST_F(LocalAddressTest, SystemListIsReadWithoutInjection) {
    std::string text;
    EXPECT_EQ(InternetAddress(text), 1);
    if (!text.empty()) {
        EXPECT_TRUE(net::ParseDotted(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace chat
