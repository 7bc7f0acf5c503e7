// SPDX-License-Identifier: MIT
#pragma once
// The flags of the hail monitor and the direct-hail listener (0 or 1, any
// thread may read and write them). The status line shows them.

#include <atomic>

namespace chat {

inline std::atomic<int> MonitorStop{1};
inline std::atomic<int> DirectHailActive{0};

}  // namespace chat
