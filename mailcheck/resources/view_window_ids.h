// SPDX-License-Identifier: MIT
#pragma once
// A view window (dialog 262, the client of a frame): one message's text.

namespace mailcheck {

constexpr int ViewTextField = 1000;

}  // namespace mailcheck
