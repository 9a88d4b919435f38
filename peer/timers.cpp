/*
 * Keeps timers in a multimap ordered by due time; run_due runs each due one in turn and records
 * its due time for after().
 */
#include "timers.h"

#include <utility>

void PeerTimers::after(int64_t now, int delay_ms, std::function<void()> fn)
{
    // Inside a running timer, count from when it was due, so a chain of timers keeps its pace.
    int64_t from = running_due_ >= 0 ? running_due_ : now;
    timers_.emplace(from + delay_ms, std::move(fn));
}

void PeerTimers::run_due(int64_t now)
{
    while (!timers_.empty() && timers_.begin()->first <= now) {
        auto due = timers_.begin();
        running_due_ = due->first;
        std::function<void()> fn = std::move(due->second);
        timers_.erase(due);
        fn();
    }
    // Outside run_due, after() counts from the caller's now again.
    running_due_ = -1;
}
