// SPDX-License-Identifier: MIT
#pragma once
// Worker threads of the chat program: each long operation runs on a thread
// of its own that ends by itself; nobody joins it. Threads still running when
// the program ends end with the process.

#include <functional>
#include <thread>

namespace chat {

inline void StartWorker(std::function<void()> work) {
    std::thread(std::move(work)).detach();
}

}  // namespace chat
