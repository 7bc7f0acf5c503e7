// SPDX-License-Identifier: MIT
#pragma once
// The running workers of one kind (hail senders, checks): kept until they are
// found finished, all stopped and joined at the end. Any thread may add; the
// owner's thread stops. A finished worker is joined outside the list's lock,
// where joining it returns at once.
//
// A worker type here offers RequestStop(), Finished() and StopAndJoin(wait),
// as the types built on Worker (shared/worker.h) do.

#include <list>
#include <memory>
#include <mutex>

#include "shared/worker.h"

template <class W>
class WorkerList {
public:
    // Drops the finished workers, then keeps `worker` running.
    void Add(std::unique_ptr<W> worker) {
        auto finished = TakeFinished();
        std::lock_guard lock(mutex_);
        workers_.push_back(std::move(worker));
    }

    // Joins and drops the workers that have finished.
    void ReapFinished() { TakeFinished(); }

    std::size_t Running() {
        std::lock_guard lock(mutex_);
        std::size_t running = 0;
        for (const auto& w : workers_) running += w->Finished() ? 0 : 1;
        return running;
    }

    // Asks every worker to stop at once, then waits for each and joins it.
    void StopAll(const Worker::Wait& wait) {
        std::list<std::unique_ptr<W>> all;
        {
            std::lock_guard lock(mutex_);
            all.swap(workers_);
        }
        for (auto& w : all) w->RequestStop();
        for (auto& w : all) w->StopAndJoin(wait);
    }

private:
    std::list<std::unique_ptr<W>> TakeFinished() {
        std::list<std::unique_ptr<W>> finished;
        std::lock_guard lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if ((*it)->Finished()) {
                finished.push_back(std::move(*it));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
        return finished;
    }

    std::mutex mutex_;
    std::list<std::unique_ptr<W>> workers_;
};
