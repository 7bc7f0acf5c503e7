// SPDX-License-Identifier: MIT
#pragma once
// The state of hailing, owned by the hail monitor and the direct-hail
// listener: flags (0 or 1) any thread may read and write.

#include <atomic>

namespace chat {

inline std::atomic<int> MonitorStop{1};
inline std::atomic<int> DirectHailActive{0};

}  // namespace chat
