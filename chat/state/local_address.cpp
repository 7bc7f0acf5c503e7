// SPDX-License-Identifier: MIT
#include "chat/state/local_address.h"

#include "chat/state/settings.h"

namespace chat {

// Chooses one address from an interface scan: the dial-up address unless only the local network is
// wanted, then the local-network address if the text is still empty.
int PickAddress(const net::InterfaceScan& scan, bool localNetworkOnly, std::string& text) {
    text.clear();
    if (scan.status != net::ScanOk) return scan.status;
    if (!localNetworkOnly) text = net::DialUpAddress(scan.interfaces);
    if (text.empty()) text = net::LocalNetworkAddress(scan.interfaces);
    return net::ScanOk;
}

int RefreshLocalAddress(SharedText& text) {
    std::string chosen;
    const int result = PickAddress(net::ScanInterfaces(), Settings.UseMachineIp != 0, chosen);
    text.Set(chosen);
    return result;
}

int InternetAddress(std::string& text) { return PickAddress(net::ScanInterfaces(), false, text); }

int NetworkAddress(std::string& text) {
    const int result = PickAddress(net::ScanInterfaces(), true, text);
    // Only a successful scan without an address becomes 0; a failed one keeps its own code.
    return result == net::ScanOk && text.empty() ? 0 : result;
}

}  // namespace chat
