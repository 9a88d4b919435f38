// The three host services, recorded for the unit tests (see fake_host.h).
#include "fake_host.h"

#include <poll.h>

#include "udp.h"

namespace {

// Each registration overwrites the one before, so only the last callback of each kind is kept,
// while the counters add up every call; null and -1 mean nothing is registered.
struct FakeHost {
    HostCallback socket_callback = nullptr;  // from main_register
    int socket = -1;                         // descriptor from main_register
    int register_calls = 0;
    HostCallback tick_callback = nullptr;  // from main_add_timer
    int tick_seconds = 0;
    int add_timer_calls = 0;
    HostCallback fine_callback = nullptr;  // from main_add_fine_timer
    int fine_ms = 0;
    std::vector<int> errors;  // every main_error code, oldest first
    FakeHostErrorHook error_hook = nullptr;
};

FakeHost& host()
{
    // A function-local static gives one record for the whole test binary, carried from test to
    // test until fake_host_reset.
    static FakeHost state;
    return state;
}

bool socket_readable(int wait_ms)
{
    // POLLERR counts as readable too, so a socket error is handed to the callback rather than
    // ending the pump.
    pollfd p{host().socket, POLLIN, 0};
    return poll(&p, 1, wait_ms) > 0 && (p.revents & (POLLIN | POLLERR)) != 0;
}

}  // namespace

int main_register(HostCallback callback, int descriptor)
{
    host().socket_callback = callback;
    host().socket = descriptor;
    host().register_calls++;
    return 0;
}

int main_add_timer(HostCallback callback, int seconds)
{
    host().tick_callback = callback;
    host().tick_seconds = seconds;
    host().add_timer_calls++;
    return 0;
}

int main_add_fine_timer(HostCallback callback, int milliseconds)
{
    host().fine_callback = callback;
    host().fine_ms = milliseconds;
    return 0;
}

// The code is recorded before the hook runs, so a hook that reads fake_host_errors finds its own
// code last.
void main_error(int code)
{
    host().errors.push_back(code);
    if (host().error_hook != nullptr)
        host().error_hook(code);
}

void fake_host_reset()
{
    // A fresh value resets every field at once, the hook included.
    host() = FakeHost{};
}

int fake_host_fine_tick(int n)
{
    int delivered = 0;
    for (int i = 0; i < n; i++) {
        // One-shot: the callback asks again when it wants the next one.
        HostCallback callback = host().fine_callback;
        // The callback is cleared before the call, so one that asks again during it is kept for
        // the next round; with n = 3 and a single renewal, two are delivered and the third round
        // finds null.
        host().fine_callback = nullptr;
        if (callback != nullptr) {
            callback();
            delivered++;
        }
    }
    return delivered;
}

int fake_host_tick(int n)
{
    int delivered = 0;
    for (int i = 0; i < n && host().tick_callback != nullptr; i++) {
        // The fine ticks of the second come first; the last one falls on
        // the tick itself.
        int fine = 1000 / UDP_FINE_TICK_MS;
        fake_host_fine_tick(fine);
        host().tick_callback();
        delivered++;
    }
    return delivered;
}

int fake_host_pump(int first_wait_ms)
{
    if (host().socket_callback == nullptr || host().socket < 0)
        return 0;
    int calls = 0;
    int wait_ms = first_wait_ms;
    // Only the first poll waits; later ones use 0, so the pump stops as soon as the socket is
    // empty, or after FAKE_HOST_PUMP_MAX calls.
    while (calls < FAKE_HOST_PUMP_MAX && socket_readable(wait_ms)) {
        host().socket_callback();
        calls++;
        wait_ms = 0;
    }
    return calls;
}

const std::vector<int>& fake_host_errors()
{
    // A reference into the shared record, so it grows with later main_error calls and empties on
    // clear or reset.
    return host().errors;
}
void fake_host_clear_errors()
{
    host().errors.clear();
}
void fake_host_set_error_hook(FakeHostErrorHook hook)
{
    host().error_hook = hook;
}
int fake_host_socket()
{
    return host().socket;
}
HostCallback fake_host_socket_callback()
{
    return host().socket_callback;
}
HostCallback fake_host_tick_callback()
{
    return host().tick_callback;
}
int fake_host_tick_seconds()
{
    return host().tick_seconds;
}
int fake_host_register_calls()
{
    return host().register_calls;
}
int fake_host_add_timer_calls()
{
    return host().add_timer_calls;
}
int fake_host_fine_ms()
{
    return host().fine_ms;
}
