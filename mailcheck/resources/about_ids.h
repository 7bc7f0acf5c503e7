// SPDX-License-Identifier: MIT
#pragma once
// The About box (dialog 258).

namespace mailcheck {

constexpr int AboutName = 1000;
constexpr int AboutVersion = 1001;
constexpr int AboutOk = 1003;
constexpr int AboutHelp = 1004;  // opens the help page

}  // namespace mailcheck
