// The back end's UDP endpoint: the rules every received datagram passes, the
// queue between the socket and the layer above, and the table of one-shot
// tick timers. The socket itself is udp_socket.
#include "udp.h"

#include <algorithm>
#include <cerrno>

#include "host.h"
#include "myutil.h"
#include "records.h"
#include "udp_socket.h"

namespace {

struct TimerSlot {
    int32_t ticks;              // ticks still to wait
    UdpTimerFunction function;  // null in a free slot
};

// A datagram taken from the socket, not yet handed on.
struct QueuedDatagram {
    uint32_t sender;
    int length;  // bytes kept, at most UDP_RECEIVE_BUFFER
    uint8_t data[UDP_RECEIVE_BUFFER];
};

struct Endpoint {
    bool open = false;                     // open for the rest of the run
    uint32_t own_address = 0;              // this host's: its own broadcasts come back
    UdpReceiveFunction receive = nullptr;  // gets every accepted datagram
    uint32_t source_filter = 0;            // 0: anyone; else only this sender
    // A ring, oldest at `head`. A datagram handed on stays in its place
    // until the next call fills the queue again.
    QueuedDatagram queue[UDP_QUEUE_DATAGRAMS];
    int head = 0;
    int queued = 0;
    TimerSlot timers[UDP_TIMER_SLOTS];
    TimerSlot fine_timers[UDP_FINE_SLOTS];
    bool fine_armed = false;  // the host will call udp_fine_tick
    uint32_t fine_clock = 0;  // fine ticks since the endpoint was opened
    uint32_t ticks = 0;       // ticks since the endpoint was opened
};

Endpoint endpoint;

// Reads what the socket holds, as far as the queue has room.
void fill_queue()
{
    while (endpoint.queued < UDP_QUEUE_DATAGRAMS) {
        QueuedDatagram& slot =
            endpoint.queue[(endpoint.head + endpoint.queued) % UDP_QUEUE_DATAGRAMS];
        int length = udp_socket_receive(slot.data, UDP_RECEIVE_BUFFER, &slot.sender);
        if (length < 0)
            return;
        slot.length = length;
        endpoint.queued++;
    }
}

// The filters are applied only when a datagram is handed on: one handed on
// before may have changed them.
bool accepted(uint32_t sender)
{
    if (endpoint.source_filter != 0 && sender != endpoint.source_filter)
        return false;
    return sender != endpoint.own_address;
}

int start_in(TimerSlot* slots, int count, UdpTimerFunction function, int ticks)
{
    for (int i = 0; i < count; i++) {
        if (slots[i].function == nullptr) {
            slots[i] = TimerSlot{ticks, function};
            return i;
        }
    }
    return UDP_NO_TIMER;
}

void stop_in(TimerSlot* slots, int count, int slot)
{
    if (slot >= 0 && slot < count)
        slots[slot] = TimerSlot{0, nullptr};
}

void tick_in(TimerSlot* slots, int count)
{
    for (int i = 0; i < count; i++) {
        TimerSlot& slot = slots[i];
        if (slot.ticks > 0) {
            slot.ticks--;
        } else if (slot.ticks < 0) {
            slot = TimerSlot{0, nullptr};
        } else if (slot.function != nullptr) {
            UdpTimerFunction function = slot.function;
            slot.function = nullptr;
            function();
        }
    }
}

// The host calls the fine tick once more when a fine timer waits for it.
void arm_fine_tick()
{
    if (endpoint.fine_armed)
        return;
    for (const TimerSlot& slot : endpoint.fine_timers) {
        if (slot.function != nullptr) {
            endpoint.fine_armed = true;
            main_add_fine_timer(udp_fine_tick, UDP_FINE_TICK_MS);
            return;
        }
    }
}

}  // namespace

int udp_open(UdpReceiveFunction receive, uint16_t port)
{
    endpoint.own_address = myutil_get_my_ip();
    if (endpoint.own_address == 0)
        return UDP_NO_OWN_ADDRESS;

    // Opened once per run; a second open replaces the first socket.
    int watch = -1;
    endpoint.open = false;
    int result = udp_socket_open(port, &watch);
    if (result != 0)
        return result;
    endpoint.open = true;
    endpoint.head = 0;
    endpoint.queued = 0;

    endpoint.source_filter = 0;
    endpoint.receive = receive;
    main_register(udp_read, watch);

    for (TimerSlot& slot : endpoint.timers)
        slot = TimerSlot{0, nullptr};
    for (TimerSlot& slot : endpoint.fine_timers)
        slot = TimerSlot{0, nullptr};
    endpoint.fine_clock = 0;
    endpoint.ticks = 0;
    endpoint.fine_armed = false;
    main_add_timer(udp_timer_tick, UDP_TICK_SECONDS);
    return 0;
}

void udp_read()
{
    fill_queue();
    while (endpoint.queued > 0) {
        const QueuedDatagram& slot = endpoint.queue[endpoint.head];
        endpoint.head = (endpoint.head + 1) % UDP_QUEUE_DATAGRAMS;
        endpoint.queued--;
        // A dropped datagram does not use up the call.
        if (!accepted(slot.sender))
            continue;
        // Set before the hand-over: the receive function may end the program.
        udp_socket_set_pending(endpoint.queued > 0);
        endpoint.receive(slot.sender, slot.data, slot.length);
        return;
    }
    udp_socket_set_pending(0);
}

int udp_send(uint32_t address, const void* data, size_t length)
{
    if (!endpoint.open)
        return EBADF;
    return udp_socket_send(address, data, length);
}

void udp_bind(uint32_t address)
{
    endpoint.source_filter = address;
}

int udp_start_timer(UdpTimerFunction function, int ticks)
{
    return start_in(endpoint.timers, UDP_TIMER_SLOTS, function, ticks);
}

void udp_stop_timer(int slot)
{
    stop_in(endpoint.timers, UDP_TIMER_SLOTS, slot);
}

void udp_timer_tick()
{
    ++endpoint.ticks;
    // While no fine tick runs, the clock goes on by whole ticks.
    uint32_t at_least = endpoint.ticks * UDP_FINE_PER_TICK;
    if (!endpoint.fine_armed && int32_t(at_least - endpoint.fine_clock) > 0)
        endpoint.fine_clock = at_least;
    tick_in(endpoint.timers, UDP_TIMER_SLOTS);
}

int udp_start_fine_timer(UdpTimerFunction function, int fine_ticks)
{
    int slot = start_in(endpoint.fine_timers, UDP_FINE_SLOTS, function, fine_ticks);
    arm_fine_tick();
    return slot;
}

void udp_stop_fine_timer(int slot)
{
    stop_in(endpoint.fine_timers, UDP_FINE_SLOTS, slot);
}

void udp_fine_tick()
{
    endpoint.fine_armed = false;
    ++endpoint.fine_clock;
    tick_in(endpoint.fine_timers, UDP_FINE_SLOTS);
    arm_fine_tick();
}

uint32_t udp_fine_clock()
{
    return endpoint.fine_clock;
}

int udp_wait_ms(int ms)
{
    if (!endpoint.open)
        return ms;
    int waited = endpoint.queued > 0 ? 0 : udp_socket_wait(ms);
    fill_queue();
    if (endpoint.queued == 0)
        return waited;
    while (endpoint.queued > 0)
        udp_read();
    // Time goes on while the datagrams are handled, however fast they come.
    return std::max(waited, 1);
}
