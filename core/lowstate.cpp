// The acknowledged datagram layer between the UDP endpoint and the protocol
// engine: framing, numbering, acknowledgement, retransmission and the
// stale-duplicate filter for the connected router.
#include "lowstate.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "udp.h"

namespace {

struct RetransmissionCopy {
    std::vector<uint8_t> datagram;  // header and payload
    uint32_t destination = 0;
    int tries_left = 0;    // transmissions still owed to it before the give-up
    uint32_t sent_at = 0;  // the clock (fine ticks) of its first transmission in this wait
};

// One acknowledged message of the recent past: an acknowledgement that
// comes at any time later is known for what it is.
struct SentRecord {
    uint32_t counter = 0;  // 0: a free entry
    uint32_t destination = 0;
    int transmissions = 0;  // how often it went out
    uint32_t sent_at = 0;   // the clock (fine ticks) of its last transmission
    int acks = 0;           // acknowledgements of it that came
    uint32_t first_ack_at = 0;
};

struct Lowstate {
    bool awaiting = false;  // an acknowledged message awaits its acknowledgement
    int connected = 0;
    uint32_t router = 0;         // the connected router, 0 when none
    uint32_t counter = 0;        // the last number used (1 .. 65535), raised before every
                                 // acknowledged send
    RetransmissionCopy copy;     // the message that awaits its acknowledgement
    uint16_t last_received = 0;  // last sequence number delivered
    int timer = UDP_NO_TIMER;    // slot of the retransmission timer (fine tick)
    LowstateReceiveCallback receive = nullptr;
    ErrorCallback error = nullptr;
    LowstateAckCallback ack = nullptr;
    LowstateAnswerCheck answer_check = nullptr;    // is a numbered datagram the awaited reply?
    LowstateAwaitedCheck awaited_check = nullptr;  // is its sender a router awaited?
    RttEstimate rtt{};                             // acknowledgement times of ...
    uint32_t rtt_router = 0;                       // ... this router (0: none yet)
    SentRecord log[LOWSTATE_LOG];                  // the last messages sent, newest at log_next - 1
    int log_next = 0;
    int doubled = 0;             // acknowledgements beyond one per transmission, and copies
                                 // the layer above found
    uint32_t copy_lag_fine = 0;  // the longest time between two acknowledgements of one send
};

Lowstate layer;

void lowstate_retransmit();

uint16_t get_u16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

void put_u16(uint8_t* p, uint16_t value)
{
    p[0] = uint8_t(value >> 8);
    p[1] = uint8_t(value);
}

void report(int code)
{
    if (layer.error != nullptr)
        layer.error(code);
}

void back_to_idle()
{
    udp_stop_fine_timer(layer.timer);
    layer.timer = UDP_NO_TIMER;
    layer.awaiting = false;
}

std::vector<uint8_t> frame(uint16_t code, uint16_t sequence, const void* data, int length)
{
    int payload = (data != nullptr && length > 0) ? length : 0;
    std::vector<uint8_t> datagram(size_t(LOWSTATE_HEADER + payload));
    put_u16(&datagram[LOWSTATE_OFF_CODE], code);
    put_u16(&datagram[LOWSTATE_OFF_SEQ], sequence);
    if (payload > 0)
        std::memcpy(&datagram[LOWSTATE_OFF_PAYLOAD], data, size_t(payload));
    return datagram;
}

int send_copy()
{
    return udp_send(layer.copy.destination, layer.copy.datagram.data(), layer.copy.datagram.size());
}

// A plain message leaves the retransmission copy alone, so an outstanding
// acknowledged one keeps being retransmitted and can still be acknowledged.
int send_plain(uint32_t address, uint16_t code, const void* data, int length)
{
    std::vector<uint8_t> datagram = frame(code, 0, data, length);
    int result = udp_send(address, datagram.data(), datagram.size());
    if (result != 0) {
        report(result);
        return -1;
    }
    return 0;
}

// A router's acknowledgement times say nothing about another's.
void estimate_for(uint32_t address)
{
    if (address != layer.rtt_router || layer.rtt.rto_ms == 0) {
        rtt_reset(&layer.rtt, LOWSTATE_RTO);
        layer.rtt_router = address;
    }
}

// The repeat timer of a message about to be awaited. Without it the message
// could neither be repeated nor given up: it is refused as busy before
// anything is sent (UDP_NO_TIMER).
int start_timer()
{
    int timer = udp_start_fine_timer(lowstate_retransmit, rtt_timeout_fine(layer.rtt));
    if (timer == UDP_NO_TIMER)
        report(LOWSTATE_BUSY);
    return timer;
}

// Sends the held copy and awaits its acknowledgement with the timer just
// started; a failed send frees it again. The send counter, or -1.
int transmit_copy(int timer)
{
    int result = send_copy();
    if (result != 0) {
        udp_stop_fine_timer(timer);
        report(result);
        return -1;
    }
    layer.timer = timer;
    layer.copy.tries_left = LOWSTATE_TRIES - 1;
    layer.copy.sent_at = udp_fine_clock();
    layer.awaiting = true;
    return int(layer.counter);
}

int send_acknowledged(uint32_t address, uint16_t code, const void* data, int length,
                      LowstateAckCallback ack)
{
    estimate_for(address);
    int timer = start_timer();
    if (timer == UDP_NO_TIMER)
        return -1;
    // 1 to 65535 and round again: 0 would ask for no acknowledgement.
    layer.counter = layer.counter % 0xFFFF + 1;
    layer.copy.datagram = frame(code, uint16_t(layer.counter), data, length);
    layer.copy.destination = address;
    layer.log[layer.log_next] = SentRecord{layer.counter, address, 1, udp_fine_clock(), 0, 0};
    layer.log_next = (layer.log_next + 1) % LOWSTATE_LOG;
    layer.ack = ack;
    return transmit_copy(timer);
}

// Serial order of 16-bit numbers: `number` came before `last` when it is at
// most half the number space behind it. A plain comparison would take every
// number after the router's counter wrapped for an old one.
bool is_older(uint16_t number, uint16_t last)
{
    uint16_t behind = uint16_t(last - number);
    return behind != 0 && behind <= 0x8000;
}

// A number the router used before in this connection: the last one
// delivered or older (0 is never a number in use: nothing received yet).
bool seen(uint16_t sequence)
{
    return layer.last_received != 0 &&
           (sequence == layer.last_received || is_older(sequence, layer.last_received));
}

// While connected, also while a message awaits its acknowledgement, a
// numbered datagram from the router with a number it used before is a
// duplicate: acknowledged, not delivered, or a copy of a message already
// handled would be handled twice.
bool is_stale(uint32_t sender, uint16_t sequence)
{
    return layer.connected && sender == layer.router && sequence != 0 && seen(sequence);
}

SentRecord* record_of(uint32_t counter)
{
    for (SentRecord& r : layer.log) {
        if (counter != 0 && r.counter == counter)
            return &r;
    }
    return nullptr;
}

SentRecord* newest_record()
{
    return record_of(layer.counter);
}

// Every acknowledgement from the router a recent message went to, awaited
// or late: a router acknowledges each arrival, so more acknowledgements
// than transmissions show a network that brings datagrams twice.
void log_ack(uint32_t sender, uint16_t number)
{
    for (SentRecord& r : layer.log) {
        if (r.counter == 0 || r.counter != number || r.destination != sender)
            continue;
        uint32_t now = udp_fine_clock();
        // Later than any copy can come (a forged one, or one the network
        // kept past the bound): it tells nothing of the message nor of the
        // network, and would stretch every wait derived from it.
        if (now - r.sent_at > uint32_t(LOWSTATE_COPY_BOUND_MS / UDP_FINE_TICK_MS))
            return;
        if (++r.acks == 1)
            r.first_ack_at = now;
        if (r.acks > r.transmissions) {
            ++layer.doubled;
            layer.copy_lag_fine = std::max(layer.copy_lag_fine, now - r.first_ack_at);
        }
        return;
    }
}

void take_ack(uint32_t sender, uint16_t code, uint16_t sequence, const uint8_t* data, int length)
{
    // The acknowledged number is the 2-byte payload; anything shorter
    // acknowledges nothing.
    if (data == nullptr || length < 2)
        return;
    uint16_t number = get_u16(data);
    log_ack(sender, number);
    if (!layer.awaiting || number != layer.counter || sender != layer.copy.destination)
        return;
    // Only a message that went out once tells how long this router takes:
    // the acknowledgement of a repeat may answer any copy.
    if (newest_record()->transmissions == 1)
        rtt_sample(&layer.rtt, LOWSTATE_RTO, rtt_elapsed_ms(layer.copy.sent_at, udp_fine_clock()));
    back_to_idle();
    if (layer.ack != nullptr)
        layer.ack(sender, code, sequence, data, length);
}

// The connected router's numbered reply to the awaited message: its arrival
// shows that the message arrived, whatever became of the acknowledgement.
bool answers_awaited(uint32_t sender, uint16_t code, uint16_t sequence)
{
    return layer.answer_check != nullptr && sender == layer.copy.destination && !seen(sequence) &&
           layer.answer_check(sender, code) != 0;
}

void deliver(uint32_t sender, uint16_t code, uint16_t sequence, const uint8_t* data, int length)
{
    if (is_stale(sender, sequence))
        return;
    if (layer.receive != nullptr)
        layer.receive(sender, code, sequence, data, length);
    if (sequence != 0)
        layer.last_received = sequence;
}

void await_ack(uint32_t sender, uint16_t code, uint16_t sequence, const uint8_t* data, int length)
{
    if (layer.connected && sender == layer.router && sequence != 0) {
        // A copy of a message already handled says nothing new, and ends
        // nothing: it is acknowledged and dropped as it is while idle.
        if (seen(sequence))
            return;
        if (answers_awaited(sender, code, sequence))
            deliver(sender, code, sequence, data, length);
        else
            report(LOWSTATE_UNEXPECTED_REQUEST);
        return;
    }
    if (layer.receive != nullptr)
        layer.receive(sender, code, sequence, data, length);
}

// While the layer talks to one router (connected, or since its last
// numbered message to one), only that router is acknowledged; while it
// talks to none, only a router the layer above awaits. Numbered datagrams
// from anyone else, however many, draw no send that could crowd out the
// program's own.
bool acknowledges(uint32_t sender, uint16_t code, const uint8_t* payload, int length)
{
    uint32_t partner = layer.connected && layer.router != 0 ? layer.router : layer.copy.destination;
    if (partner != 0)
        return sender == partner;
    return layer.awaited_check == nullptr ||
           layer.awaited_check(sender, code, payload, length) != 0;
}

void lowstate_receive(uint32_t sender, const uint8_t* data, int length)
{
    // Without a whole header there is neither a code nor a number to trust.
    if (data == nullptr || length < LOWSTATE_HEADER)
        return;
    uint16_t code = get_u16(data + LOWSTATE_OFF_CODE);
    uint16_t sequence = get_u16(data + LOWSTATE_OFF_SEQ);
    const uint8_t* payload = length > LOWSTATE_HEADER ? data + LOWSTATE_OFF_PAYLOAD : nullptr;
    int payload_length = length - LOWSTATE_HEADER;

    if (sequence != 0 && acknowledges(sender, code, payload, payload_length)) {
        uint8_t ack[LOWSTATE_ACK_LENGTH];
        put_u16(ack + LOWSTATE_OFF_CODE, LOWSTATE_ACK_CODE);
        put_u16(ack + LOWSTATE_OFF_SEQ, 0);
        put_u16(ack + LOWSTATE_OFF_PAYLOAD, sequence);
        int result = udp_send(sender, ack, sizeof ack);
        if (result != 0)
            report(result);
    }

    if ((code & 0xFF00) == LOWSTATE_ACK_CLASS)
        take_ack(sender, code, sequence, payload, payload_length);
    else if (!layer.awaiting)
        deliver(sender, code, sequence, payload, payload_length);
    else
        await_ack(sender, code, sequence, payload, payload_length);
}

void lowstate_retransmit()
{
    // The slot is free again the moment the timer fires; keeping its number
    // would let a later stop cancel whichever timer takes it next.
    layer.timer = UDP_NO_TIMER;
    if (!layer.awaiting)
        return;
    // The give-up owes every message LOWSTATE_TRIES, also one that starts
    // from a time-out backed off by the losses before it (Karn keeps it until
    // a message goes out once), and as many more as fit in
    // LOWSTATE_GIVE_UP_MS when the router answers fast.
    if (layer.copy.tries_left-- > 0 ||
        rtt_elapsed_ms(layer.copy.sent_at, udp_fine_clock()) < LOWSTATE_GIVE_UP_MS) {
        rtt_back_off(&layer.rtt, LOWSTATE_RTO);
        // The slot just left is free, so there is always one here.
        layer.timer = udp_start_fine_timer(lowstate_retransmit, rtt_timeout_fine(layer.rtt));
    }
    if (layer.timer == UDP_NO_TIMER) {
        back_to_idle();
        report(LOWSTATE_NO_ACK);
        return;
    }
    newest_record()->transmissions++;
    newest_record()->sent_at = udp_fine_clock();
    send_copy();
}

}  // namespace

int lowstate_init(uint16_t port, LowstateReceiveCallback receive, ErrorCallback error)
{
    int result = udp_open(lowstate_receive, port);
    if (result != 0)
        return result;
    layer = Lowstate{};
    // Each run numbers from its own start: a router that keeps its reply to
    // a repeated request would take the previous run's first request, with
    // the same number and bytes, for this one's, and answer it as then.
    layer.counter = std::random_device{}() % 0xFFFF;
    layer.receive = receive;
    layer.error = error;
    return 0;
}

int lowstate_send(uint32_t address, uint16_t code, const void* data, int length, int want_ack,
                  LowstateAckCallback ack)
{
    if (!want_ack)
        return send_plain(address, code, data, length);
    if (layer.awaiting) {
        report(LOWSTATE_BUSY);
        return -1;
    }
    return send_acknowledged(address, code, data, length, ack);
}

void lowstate_set_connect_state(int connected, int keep_filter, uint32_t router)
{
    if (connected) {
        layer.connected = 1;
        layer.router = router;
        // Numbers seen from other routers before (a scan) say nothing about
        // this router's numbering.
        layer.last_received = 0;
        if (router != 0 && !keep_filter)
            udp_bind(router);
        return;
    }
    // A timer left running would count a later message's retransmissions.
    back_to_idle();
    layer.connected = 0;
    layer.last_received = 0;
    layer.copy.destination = 0;
    layer.router = router;
    if (router == 0)
        udp_bind(0);
}

void lowstate_set_answer_check(LowstateAnswerCheck check)
{
    layer.answer_check = check;
}

void lowstate_set_awaited_check(LowstateAwaitedCheck check)
{
    layer.awaited_check = check;
}

void lowstate_answered(int counter)
{
    if (layer.awaiting && counter > 0 && uint32_t(counter) == layer.counter)
        back_to_idle();
}

int lowstate_sent_count(int counter)
{
    const SentRecord* r = counter > 0 ? record_of(uint32_t(counter)) : nullptr;
    return r != nullptr ? r->transmissions : 0;
}

uint32_t lowstate_sent_at(int counter)
{
    const SentRecord* r = counter > 0 ? record_of(uint32_t(counter)) : nullptr;
    return r != nullptr ? r->sent_at : 0;
}

int lowstate_ack_count(int counter)
{
    const SentRecord* r = counter > 0 ? record_of(uint32_t(counter)) : nullptr;
    return r != nullptr ? r->acks : 0;
}

uint32_t lowstate_copy_lag()
{
    return layer.copy_lag_fine;
}

int lowstate_doubled()
{
    return layer.doubled;
}

void lowstate_note_doubled()
{
    ++layer.doubled;
}

const RttEstimate& lowstate_rtt()
{
    return layer.rtt;
}

int lowstate_resend(int counter, LowstateAckCallback ack)
{
    if (layer.copy.datagram.empty() || counter <= 0 || uint32_t(counter) != layer.counter)
        return 0;
    if (layer.awaiting) {
        report(LOWSTATE_BUSY);
        return -1;
    }
    int timer = start_timer();
    if (timer == UDP_NO_TIMER)
        return -1;
    // A repeat: its acknowledgement is no sample of the router's time.
    newest_record()->transmissions++;
    newest_record()->sent_at = udp_fine_clock();
    layer.ack = ack;
    return transmit_copy(timer);
}

int lowstate_awaiting_ack()
{
    return layer.awaiting ? 1 : 0;
}
