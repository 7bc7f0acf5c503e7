// SPDX-License-Identifier: MIT
#include "platform/net/interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <mutex>

namespace net {

namespace {

// Lists the IPv4 interfaces and picks the dial-up and local network addresses from such a list. A
// scan comes from the injected source or from the system; the two choosers work only on the vector
// they are given, first by name and then by flags. The mutex guards the injected source, the only
// shared state.
std::mutex sourceMutex;
InterfaceSource injectedSource;

// The last entry with one of the names wins, as in the interface list of old.
const NetInterface* LastNamed(const std::vector<NetInterface>& interfaces,
                              std::initializer_list<const char*> names) {
    // The result points into the caller's vector and is valid only while that stays unchanged. The
    // up flag is not asked here: a named interface wins even when it is down.
    const NetInterface* found = nullptr;
    for (const NetInterface& entry : interfaces) {
        if (entry.family != InternetFamily) continue;
        for (const char* name : names) {
            if (entry.name == name) found = &entry;
        }
    }
    return found;
}

template <typename Predicate>
const NetInterface* FirstUp(const std::vector<NetInterface>& interfaces, Predicate predicate) {
    for (const NetInterface& entry : interfaces) {
        if (entry.family == InternetFamily && entry.up && !entry.loopback && predicate(entry)) return &entry;
    }
    return nullptr;
}

std::string Dotted(const NetInterface* entry) {
    return entry == nullptr ? std::string() : FormatDotted(entry->address);
}

}  // namespace

InterfaceScan SystemInterfaces() {
    InterfaceScan scan;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        scan.status = ScanNoList;
        return scan;
    }
    for (const ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
        // An interface can be listed without an address, so the pointer is tested before its
        // family is read.
        if (ifa->ifa_addr == nullptr || ifa->ifa_addr->sa_family != AF_INET || ifa->ifa_name == nullptr)
            continue;
        sockaddr_in sin{};
        std::memcpy(&sin, ifa->ifa_addr, sizeof sin);
        NetInterface entry;
        entry.name = ifa->ifa_name;
        entry.family = InternetFamily;
        // The system gives network byte order, while Ipv4Address holds host order.
        entry.address = Ipv4Address{ntohl(sin.sin_addr.s_addr)};
        entry.up = (ifa->ifa_flags & IFF_UP) != 0;
        entry.broadcast = (ifa->ifa_flags & IFF_BROADCAST) != 0;
        entry.pointToPoint = (ifa->ifa_flags & IFF_POINTOPOINT) != 0;
        entry.loopback = (ifa->ifa_flags & IFF_LOOPBACK) != 0;
        scan.interfaces.push_back(std::move(entry));
    }
    ::freeifaddrs(list);
    return scan;
}

// The source is copied under the lock and called after its release, so a slow source blocks nobody
// and may itself call SetInterfaceSource.
InterfaceScan ScanInterfaces() {
    InterfaceSource source;
    {
        std::lock_guard lock(sourceMutex);
        source = injectedSource;
    }
    return source ? source() : SystemInterfaces();
}

void SetInterfaceSource(InterfaceSource source) {
    std::lock_guard lock(sourceMutex);
    injectedSource = std::move(source);
}

std::string DialUpAddress(const std::vector<NetInterface>& interfaces) {
    // With ppp0 listed before sl0, sl0 is taken: list order decides, not the order of the names
    // here.
    if (const NetInterface* named = LastNamed(interfaces, {"ppp0", "sl0"})) return Dotted(named);
    return Dotted(FirstUp(interfaces, [](const NetInterface& e) { return e.pointToPoint; }));
}

std::string LocalNetworkAddress(const std::vector<NetInterface>& interfaces) {
    if (const NetInterface* named = LastNamed(interfaces, {"lan0"})) return Dotted(named);
    return Dotted(FirstUp(interfaces, [](const NetInterface& e) { return e.broadcast; }));
}

}  // namespace net
