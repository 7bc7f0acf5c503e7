// SPDX-License-Identifier: MIT
#pragma once
// Which of the machine's IPv4 addresses the chat program listens on and
// announces. The interface list comes from platform/net (tests inject one);
// see platform/net/interfaces.h for how the dial-up link and the local
// network card are recognised.
//
// Result codes: 1 the list was read (the text may be empty; NetworkAddress
// gives 0 when it found no address), -1 no socket, -2 the list could not be
// read. The text is empty whenever no address was chosen.

#include <string>

#include "platform/net/interfaces.h"
#include "shared/shared_text.h"

namespace chat {

// The local address announced to partners and bound to while listening.
inline SharedText LocalAddress{260};

// With UseMachineIp 0: the dial-up address, else the local-network address;
// with UseMachineIp 1: the local-network address only. Writes text (callers
// pass LocalAddress).
int RefreshLocalAddress(SharedText& text);
// The dial-up address, else the local-network address.
int InternetAddress(std::string& text);
// The local-network address only.
int NetworkAddress(std::string& text);

// The choice itself, over a given scan: the local network only, or the dial-up
// link first. Returns the scan's status (1, -1, -2).
int PickAddress(const net::InterfaceScan& scan, bool localNetworkOnly, std::string& text);

}  // namespace chat
