// SPDX-License-Identifier: MIT
#include "chat/state/startup_options.h"

namespace chat {
namespace {

// Written once on the main thread before any other thread starts.
StartupOptions& Options() {
    static StartupOptions options;
    return options;
}

}  // namespace

const StartupOptions& CurrentStartupOptions() { return Options(); }

void SetStartupOptions(const StartupOptions& options) { Options() = options; }

}  // namespace chat
