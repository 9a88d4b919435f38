// The simulated routers' timers, on whatever clock the program that runs
// them gives (real milliseconds in router-peer, virtual ones in tests).
//
// A timer set while another runs counts from the moment that one was due,
// not from when the loop came round to it: the loop always runs a timer a
// little late (poll's millisecond, the work before it), and a chain of
// timers that each counted from its own late start would fall behind by
// that much every link. So a chain (the forge knob's ticks, the count a
// second) keeps its pace; a late link is made up by running the next ones
// at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

class PeerTimers {
public:
    // Runs fn once, delay_ms after `now`, or after the moment the running
    // timer was due when called from one.
    void after(int64_t now, int delay_ms, std::function<void()> fn);
    // Runs every timer due by `now`, earliest first, the ones they set
    // that fall due by then included.
    void run_due(int64_t now);
    // When the next timer falls due; -1 when none is set.
    int64_t next_due() const { return timers_.empty() ? -1 : timers_.begin()->first; }

private:
    std::multimap<int64_t, std::function<void()>> timers_;
    int64_t running_due_ = -1;  // the due time of the timer running, -1 outside one
};
