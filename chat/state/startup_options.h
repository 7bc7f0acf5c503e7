// SPDX-License-Identifier: MIT
#pragma once
// The start-up options from the command line. They are recorded before the
// main window exists and carried out at the end of its initialisation.

namespace chat {

struct StartupOptions {
    bool ListenAtStart = false;         // "-L", "-LXX", "-LRN", "-LNN": the Listen command
    bool MonitorAtStart = false;        // "-M", "-MXX": the Monitor command
    bool ManualConnectAtStart = false;  // "-MC", "-MCXX": the "Manual connect" command
    bool ConnectToHailer = false;       // "-HN...": connect to the hailer (UseMachineIp 0)
    bool ForceDialUpAddress = false;    // "-LRN": UseMachineIp 0
    bool ForceNetworkAddress = false;   // "-LNN": UseMachineIp 1

    bool operator==(const StartupOptions&) const = default;
};

// The options of this run (all false until the command line has been applied).
const StartupOptions& CurrentStartupOptions();
void SetStartupOptions(const StartupOptions& options);

}  // namespace chat
