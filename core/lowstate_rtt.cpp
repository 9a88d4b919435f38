// The round-trip estimate: RFC 6298's arithmetic in whole milliseconds.
#include "lowstate_rtt.h"

#include <algorithm>
#include <cstdlib>

#include "udp.h"

namespace {

int32_t clamp(int32_t ms, const RttLimits& limits)
{
    return std::max(limits.floor_ms, std::min(ms, limits.ceiling_ms));
}

// The time-out the samples give (the initial one without samples).
void from_samples(RttEstimate* estimate, const RttLimits& limits)
{
    if (estimate->samples == 0) {
        estimate->rto_ms = clamp(limits.initial_ms, limits);
        return;
    }
    // The spread is raised to the margin when the deviations are small; for example, srtt 40 and
    // rttvar 5 give a spread of 20, which becomes 250, so rto is 290.
    int32_t spread = 4 * estimate->rttvar_ms;
    if (spread < limits.margin_ms)
        spread = limits.margin_ms;
    estimate->rto_ms = clamp(estimate->srtt_ms + spread, limits);
}

}  // namespace

void rtt_reset(RttEstimate* estimate, const RttLimits& limits)
{
    *estimate = RttEstimate{};
    estimate->rto_ms = clamp(limits.initial_ms, limits);
}

void rtt_sample(RttEstimate* estimate, const RttLimits& limits, int32_t ms)
{
    if (ms < 0)
        ms = 0;
    if (estimate->samples == 0) {
        estimate->srtt_ms = ms;
        estimate->rttvar_ms = ms / 2;
    } else {
        // Deviation first, against the smoothed time before this sample.
        int32_t deviation = std::abs(estimate->srtt_ms - ms);
        // Integer arithmetic truncates; for example, srtt 100, rttvar 50 and ms 140 give deviation
        // 40, rttvar (150+40)/4=47 and srtt (700+140)/8=105.
        estimate->rttvar_ms = (3 * estimate->rttvar_ms + deviation) / 4;
        estimate->srtt_ms = (7 * estimate->srtt_ms + ms) / 8;
    }
    // The counter stops at INT32_MAX instead of overflowing.
    if (estimate->samples < INT32_MAX)
        ++estimate->samples;
    from_samples(estimate, limits);
}

void rtt_back_off(RttEstimate* estimate, const RttLimits& limits)
{
    // Comparing with half the ceiling before doubling keeps 2*rto from overflowing; with a 12000
    // ceiling, 8000 becomes 12000.
    int32_t doubled =
        estimate->rto_ms > limits.ceiling_ms / 2 ? limits.ceiling_ms : 2 * estimate->rto_ms;
    estimate->rto_ms = clamp(doubled, limits);
}

int rtt_timeout_fine(const RttEstimate& estimate)
{
    // Rounds up, so the timer never fires before rto_ms, and it is at least one tick.
    int fine = (estimate.rto_ms + UDP_FINE_TICK_MS - 1) / UDP_FINE_TICK_MS;
    return fine < 1 ? 1 : fine;
}

int32_t rtt_elapsed_ms(uint32_t since, uint32_t now)
{
    // Unsigned subtraction stays correct across a clock wrap, and large gaps saturate at
    // INT32_MAX.
    uint32_t fine = now - since;
    if (fine > uint32_t(INT32_MAX / UDP_FINE_TICK_MS))
        return INT32_MAX;
    return int32_t(fine) * UDP_FINE_TICK_MS;
}
