// SPDX-License-Identifier: MIT
#pragma once
// The machine's network interfaces and how the dial-up link and the local
// network card are recognised among them.
//
// Dial-up: an interface named "ppp0" or "sl0" (the last one listed wins); when
// there is none, the first point-to-point interface that is up and not the
// loopback. Local network: an interface named "lan0" (the last one listed
// wins); when there is none, the first broadcast-capable interface that is up
// and not the loopback. Names compare exactly, letter case included.

#include <functional>
#include <string>
#include <vector>

#include "platform/net/address.h"

namespace net {

constexpr int InternetFamily = 2;  // the family number of IPv4 entries

struct NetInterface {
    std::string name;
    int family = InternetFamily;
    Ipv4Address address;
    bool up = false;
    bool broadcast = false;
    bool pointToPoint = false;
    bool loopback = false;
};

// Result codes of a scan, as the address discovery reports them.
constexpr int ScanOk = 1;
constexpr int ScanNoSocket = -1;  // only an injected source reports this
constexpr int ScanNoList = -2;    // getifaddrs() failed

struct InterfaceScan {
    int status = ScanOk;
    std::vector<NetInterface> interfaces;  // IPv4 entries in the system's order
};

using InterfaceSource = std::function<InterfaceScan()>;

// The current list: from the injected source when one is set, else the system's.
InterfaceScan ScanInterfaces();
// The system's list through getifaddrs().
InterfaceScan SystemInterfaces();
// Replaces the source of ScanInterfaces (tests); an empty function restores the system's.
void SetInterfaceSource(InterfaceSource source);

// Dotted addresses chosen as described above; empty when none qualifies.
std::string DialUpAddress(const std::vector<NetInterface>& interfaces);
std::string LocalNetworkAddress(const std::vector<NetInterface>& interfaces);

}  // namespace net
