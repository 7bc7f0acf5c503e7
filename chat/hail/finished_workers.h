// SPDX-License-Identifier: MIT
#pragma once
// The hail senders that run are kept in a list until they are found
// finished; joining a finished one returns at once.

#include <list>
#include <memory>

namespace chat {

// Moves the workers that have finished out of the list; the caller lets them
// go (and so joins them) outside its lock.
template <class Worker>
std::list<std::unique_ptr<Worker>> TakeFinished(std::list<std::unique_ptr<Worker>>& workers) {
    std::list<std::unique_ptr<Worker>> finished;
    for (auto it = workers.begin(); it != workers.end();) {
        if ((*it)->Finished()) {
            finished.push_back(std::move(*it));
            it = workers.erase(it);
        } else {
            ++it;
        }
    }
    return finished;
}

}  // namespace chat
