// The protocol engine's core: the context, the bounded wait for a reply, and
// the two error paths. The operations and the dispatcher stand above it; it
// calls none of them (the dispatcher only through what it handed in).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine.h"
#include "highstate.h"
#include "list.h"
#include "lowstate.h"
#include "messages.h"
#include "myutil.h"
#include "udp.h"

HighstateContext highstate;
ListObject* line_list = nullptr;
ListObject* route_list = nullptr;
ListObject* filter_list = nullptr;

namespace {

void report(int code)
{
    if (highstate.error_fn != nullptr)
        highstate.error_fn(code);
}

void disconnect_transport()
{
    lowstate_set_connect_state(0, 1, 0);
}

// The table of request kinds (doc/transport.md), each row with its whole
// ladder of asks: how it is asked again, how many such asks may be
// acknowledged and go unanswered, and what follows them.
constexpr HighstateKind kKinds[] = {
    {OPEN_REQUEST, OPEN_REPLY, HighstateKnownBy::STATE, HIGHSTATE_ASK_AGAIN, 1,
     HighstateThen::CLOSE_BEFORE, 0},
    {PASSWORD_REPLY, OPEN_REPLY, HighstateKnownBy::STATE, HIGHSTATE_ASK_BY_OPEN, 0,
     HighstateThen::SAME, 0},
    {GET_ENTRY_REQUEST, GET_ENTRY_REPLY, HighstateKnownBy::ENTRY, HIGHSTATE_ASK_AGAIN, 0,
     HighstateThen::READ_BETWEEN, 0},
    {PUT_ENTRY_REQUEST, PUT_ENTRY_REPLY, HighstateKnownBy::SLOT, HIGHSTATE_ASK_AGAIN, 0,
     HighstateThen::READ_BETWEEN, HIGHSTATE_CHANGE_UNANSWERED},
    {GET_ACCOUNTING_REQUEST, GET_ACCOUNTING_REPLY, HighstateKnownBy::NOTHING, HIGHSTATE_ASK_AGAIN,
     0, HighstateThen::READ_BETWEEN, 0},
    // A second arrival carries the password the first replaced, and a router
    // that handles it again refuses it.
    {SET_PASSWORD_REQUEST, SET_PASSWORD_REPLY, HighstateKnownBy::NOTHING, HIGHSTATE_ASK_SAME, 2,
     HighstateThen::READ_BETWEEN, HIGHSTATE_PASSWORD_UNANSWERED},
    {PUT_ROUTER_DATA_REQUEST, PUT_ROUTER_DATA_REPLY, HighstateKnownBy::NOTHING, HIGHSTATE_ASK_AGAIN,
     0, HighstateThen::READ_BETWEEN, HIGHSTATE_CHANGE_UNANSWERED},
};
// A read and reset: a second arrival clears what was counted since. Its
// reply times are those of the plain read's row.
constexpr HighstateKind kReadAndReset = {GET_ACCOUNTING_REQUEST,
                                         GET_ACCOUNTING_REPLY,
                                         HighstateKnownBy::NOTHING,
                                         HIGHSTATE_ASK_SAME,
                                         2,
                                         HighstateThen::READ_BETWEEN,
                                         0};
static_assert(std::size(kKinds) + 1 == HIGHSTATE_REPLY_KINDS, "a reply time for each kind");

// The reply times of the awaited request's kind; the last estimate serves
// every request of no kind.
RttEstimate& reply_rtt()
{
    const HighstateKind* kind = highstate_kind_of(&HighstateKind::request, highstate.exchange.code);
    return highstate.link.reply_rtt[kind != nullptr ? kind - kKinds : HIGHSTATE_REPLY_KINDS - 1];
}

void stop_fine_timer(int32_t* slot)
{
    if (*slot != HIGHSTATE_NO_TIMER) {
        udp_stop_fine_timer(*slot);
        *slot = HIGHSTATE_NO_TIMER;
    }
}

void stop_exchange_timers()
{
    highstate_stop_timer(&highstate.exchange.reply_timer);
    stop_fine_timer(&highstate.exchange.reask_timer);
    stop_fine_timer(&highstate.exchange.quiet_timer);
}

// No request awaits a reply any more.
void end_exchange()
{
    stop_exchange_timers();
    highstate.exchange = HighstateExchange{};
}

void request_acked(uint32_t, uint16_t, uint16_t, const uint8_t*, int);
void reask_timeout();
void reply_timeout();

bool same_reply(const HighstateHeldReply& a, const HighstateHeldReply& b)
{
    return a.code == b.code && a.length == b.length &&
           std::memcmp(a.data, b.data, size_t(a.length)) == 0;
}

// The first bytes of a reply, as kept for a comparison.
HighstateHeldReply held(uint16_t code, const uint8_t* data, int length)
{
    HighstateHeldReply r{};
    int n = data != nullptr && length > 0 ? std::min(length, HIGHSTATE_EARLY_MAX) : 0;
    r.code = code;
    r.length = n;
    if (n > 0)
        std::memcpy(r.data, data, size_t(n));
    return r;
}

void forget_early_replies()
{
    highstate.exchange.early = HighstateHeldReply{};
    highstate.exchange.early_sent = 0;
    highstate.link.replaced_count = 0;
}

// The reply kept from before the acknowledgement goes to the dispatcher,
// which now takes it as the reply after it.
void take_early_reply()
{
    HighstateHeldReply early = highstate.exchange.early;
    highstate.exchange.early = HighstateHeldReply{};
    if (highstate.dispatch != nullptr)
        highstate.dispatch(highstate.router_addr, early.code, 0, early.data, early.length);
}

// Sends the awaited request as it is kept (a new number). Returns the
// acknowledged send's result; on failure the error path has ended the
// operation.
int send_kept_request()
{
    if (highstate.exchange.acked_once)
        highstate.exchange.reach = HighstateReach::TWICE;
    highstate.exchange.phase = HighstatePhase::SENT;
    // The exchange's deadline counts from when its request first goes out,
    // so that a hold for copies (bounded itself) never eats into it; the
    // first acknowledgement replaces it by the wait for the reply.
    if (highstate.exchange.reply_timer == HIGHSTATE_NO_TIMER && !highstate.exchange.acked_once)
        highstate.exchange.reply_timer = udp_start_timer(reply_timeout, HIGHSTATE_EXCHANGE_TICKS);
    // A reply kept for the request as it was asked before may answer it, but
    // the new request must first be known to have arrived: a copy of the
    // previous reply could stand in for it. Only the reply to it counts.
    forget_early_replies();
    int result = lowstate_send(highstate.exchange.addr, highstate.exchange.code,
                               highstate.exchange.length > 0 ? highstate.exchange.data : nullptr,
                               highstate.exchange.length, 1, request_acked);
    if (result > 0)
        highstate.exchange.counter = result;
    return result;
}

void quiet_over();

// The request is held for `left` fine ticks, then goes out; without a
// timer, or with nothing left, it goes at once. Returns 0 while it is held,
// else the acknowledged send's result.
int send_after(int left)
{
    if (left > 0) {
        highstate.exchange.quiet_timer = udp_start_fine_timer(quiet_over, left - 1);
        if (highstate.exchange.quiet_timer != HIGHSTATE_NO_TIMER) {
            highstate.exchange.phase = HighstatePhase::HELD;
            return 0;
        }
    }
    return send_kept_request();
}

// The held request's wait is over: it goes out once the quiet time is over
// and no other acknowledged message (the line monitor's) holds the layer,
// which the request would wait a fine tick more for.
void quiet_over()
{
    highstate.exchange.quiet_timer = HIGHSTATE_NO_TIMER;
    if (highstate.exchange.phase == HighstatePhase::HELD)
        send_after(lowstate_awaiting_ack() ? 1 : highstate_quiet_left());
}

// The entry read sent between two asks was acknowledged: the request goes
// out again, under a new number.
void between_acked(uint32_t, uint16_t, uint16_t, const uint8_t*, int)
{
    if (highstate.exchange.between == 0)
        return;
    highstate.exchange.between = 0;
    if (highstate.exchange.phase != HighstatePhase::NONE &&
        highstate.state == HIGHSTATE_REQUEST_PENDING)
        send_kept_request();
}

// Asks the open router again under a new number, with another request in
// between. A router may tell a request asked again by its bytes, as the
// same as its last one, and only acknowledge it: it then never answers
// again once its reply was lost. An entry read (it changes nothing, and its
// reply names its entry, so it is known and dropped) makes the request a
// new one for such a router. The request follows on the read's
// acknowledgement.
void ask_with_read_between()
{
    uint8_t table = TABLE_LINES;
    // Never the very read that is asked again.
    if (highstate.exchange.code == GET_ENTRY_REQUEST &&
        highstate.exchange.key == highstate_entry_key(TABLE_LINES, 0))
        table = TABLE_ROUTES;
    uint8_t payload[GET_ENTRY_REQUEST_LEN];
    int n = msg_pack_get_entry(payload, sizeof payload, table, 0);
    highstate.exchange.phase = HighstatePhase::SENT;
    forget_early_replies();
    int result =
        lowstate_send(highstate.exchange.addr, GET_ENTRY_REQUEST, payload, n, 1, between_acked);
    if (result > 0)
        highstate.exchange.between = result;
}

// The router acknowledged the open asked again and still said nothing: it
// may take the open for the one it had (whose answer was lost) and only
// acknowledge it. A close request ends what that open began, and the open
// follows a quarter second later (after the close, on a network that
// reorders), as a new one.
void open_after_close()
{
    lowstate_send(highstate.exchange.addr, CLOSE_REQUEST, nullptr, 0, 0, nullptr);
    highstate_quiet_for(HIGHSTATE_CLOSE_GAP_MS / UDP_FINE_TICK_MS);
    send_after(highstate_quiet_left());
}

// The states in which a request awaits its reply.
bool exchanging()
{
    return highstate.state == HIGHSTATE_OPENING || highstate.state == HIGHSTATE_PASSWORD_ASKED ||
           highstate.state == HIGHSTATE_REQUEST_PENDING;
}

void start_reask_wait()
{
    if (highstate.exchange.asks > 0 && highstate.exchange.asks <= HIGHSTATE_REASKS &&
        highstate.exchange.reask_timer == HIGHSTATE_NO_TIMER) {
        highstate.exchange.reask_timer =
            udp_start_fine_timer(reask_timeout, rtt_timeout_fine(reply_rtt()));
    }
}

// The router acknowledged the request but its reply is overdue for this
// router: the reply carries no number the layer could miss, so the request
// is asked again, in the way its kind allows (HighstateRepeat).
void reask_timeout()
{
    highstate.exchange.reask_timer = HIGHSTATE_NO_TIMER;
    if (highstate.exchange.phase == HighstatePhase::NONE || highstate.exchange.asks == 0 ||
        !exchanging())
        return;
    // Another acknowledged message (the line monitor's start) holds the
    // layer: the request waits a tick more.
    if (lowstate_awaiting_ack()) {
        start_reask_wait();
        return;
    }
    HighstateExchange& x = highstate.exchange;
    const HighstateKind& row = *x.ladder;
    rtt_back_off(&reply_rtt(), HIGHSTATE_REPLY_RTO);
    ++x.asks;
    // The row's plain asks were acknowledged and not answered: a router that
    // takes the same request for its last only acknowledges it.
    bool beyond = x.phase == HighstatePhase::ACKED && x.asks - 1 > row.plain_asks;
    if (row.asked_again == HIGHSTATE_ASK_BY_OPEN) {
        x.code = OPEN_REQUEST;
        x.length = 0;
        x.ladder = highstate_kind_of(&HighstateKind::request, OPEN_REQUEST);
        send_kept_request();
    } else if (beyond && row.then == HighstateThen::CLOSE_BEFORE) {
        if (highstate.state == HIGHSTATE_OPENING)
            open_after_close();
        else
            send_kept_request();
    } else if (beyond) {
        ask_with_read_between();
    } else if (row.asked_again == HIGHSTATE_ASK_SAME) {
        // Another message went out since (the line monitor's): the layer
        // repeats only its last, so the request goes as a new one, which
        // the router handles again (HighstateReach::TWICE).
        x.phase = HighstatePhase::SENT;
        if (lowstate_resend(x.counter, request_acked) == 0)
            ask_with_read_between();
    } else {
        send_kept_request();
    }
}

void reply_timeout()
{
    highstate.exchange.reply_timer = HIGHSTATE_NO_TIMER;
    if (highstate.exchange.phase == HighstatePhase::NONE)
        return;
    highstate.exchange.phase = HighstatePhase::NONE;
    if (exchanging())
        highstate_fail(STATUS_TIMEOUT);
}

// The router has the request; from now on its reply has a bounded time,
// counted from the first acknowledgement, however often it is asked again.
void request_acked(uint32_t, uint16_t, uint16_t, const uint8_t*, int)
{
    // A held request has not gone out: the acknowledgement is of another.
    if (highstate.exchange.phase == HighstatePhase::NONE ||
        highstate.exchange.phase == HighstatePhase::HELD)
        return;
    if (!highstate.exchange.acked_once) {
        highstate.exchange.acked_once = 1;
        highstate_stop_timer(&highstate.exchange.reply_timer);
        highstate.exchange.reply_timer = udp_start_timer(reply_timeout, HIGHSTATE_REPLY_TICKS);
    }
    highstate.exchange.phase = HighstatePhase::ACKED;
    highstate.exchange.acked_at = udp_fine_clock();
    start_reask_wait();
    // A reply before the acknowledgement is taken now, unless the request
    // went out again since and the reply is the same bytes as the last one
    // taken (doc/transport.md).
    if (highstate.exchange.early.code != 0 &&
        (highstate.exchange.early_sent == lowstate_sent_count(highstate.exchange.counter) ||
         !same_reply(highstate.exchange.early, highstate.link.last_reply)))
        take_early_reply();
}

}  // namespace

int highstate_get_state()
{
    return highstate.state;
}

int highstate_ack_awaited()
{
    return lowstate_awaiting_ack();
}

void highstate_clear_next()
{
    highstate.next = HighstateNext{};
}

void highstate_stop_timer(int32_t* slot)
{
    if (*slot != HIGHSTATE_NO_TIMER) {
        udp_stop_timer(*slot);
        *slot = HIGHSTATE_NO_TIMER;
    }
}

const HighstateKind* highstate_kind_of(uint16_t HighstateKind::*column, uint16_t code)
{
    for (const HighstateKind& kind : kKinds)
        if (kind.*column == code)
            return &kind;
    return nullptr;
}

bool highstate_reply_named(const HighstateKind* kind)
{
    return kind != nullptr &&
           (kind->known_by == HighstateKnownBy::ENTRY ||
            (kind->known_by == HighstateKnownBy::SLOT && highstate.link.put_echo > 0));
}

uint32_t highstate_entry_key(uint8_t table, uint16_t index)
{
    return 0x1000000u | uint32_t(table) << 16 | index;
}

int highstate_send_request(uint32_t address, uint16_t code, const void* data, int length,
                           uint32_t key, bool changes)
{
    end_exchange();
    // A request to the open router: it awaits its reply until
    // highstate_reply_arrived.
    if (highstate.state == HIGHSTATE_CONNECTED)
        highstate.state = HIGHSTATE_REQUEST_PENDING;
    highstate.link.replaced_count = 0;
    highstate.exchange.addr = address;
    highstate.exchange.code = code;
    highstate.exchange.key = key;
    int n = (data != nullptr && length > 0) ? length : 0;
    bool kept = n <= HIGHSTATE_REQUEST_MAX;
    highstate.exchange.length = 0;
    if (kept) {
        if (n > 0)
            std::memcpy(highstate.exchange.data, data, size_t(n));
        highstate.exchange.length = n;
    }
    const HighstateKind* kind = highstate_kind_of(&HighstateKind::request, code);
    highstate.exchange.ladder = !kept ? nullptr : changes ? &kReadAndReset : kind;
    if (highstate.exchange.ladder != nullptr)
        highstate.exchange.asks = 1;
    // A request of the kind answered last whose reply names nothing is held
    // for the quiet time.
    bool hold = kept && code == highstate.link.answered_code && !highstate_reply_named(kind);
    // On failure the transport has already reported and the error path has
    // cleared the wait (or a new operation owns it now): nothing to undo.
    return send_after(hold ? highstate_quiet_left() : 0);
}

int highstate_request_reached_twice()
{
    // The exchange's own transmissions and acknowledgements: another message
    // sent since (the line monitor's) says nothing of this request.
    const HighstateExchange& x = highstate.exchange;
    return x.asks > 1 || lowstate_sent_count(x.counter) > 1 || lowstate_ack_count(x.counter) > 1;
}

void highstate_hold_early_reply(uint16_t code, const uint8_t* data, int length)
{
    // Every reply that can come early is read within its first bytes.
    HighstateExchange& x = highstate.exchange;
    HighstateLink& link = highstate.link;
    HighstateHeldReply reply = held(code, data, length);
    if (x.early.code != 0 && !same_reply(x.early, reply) &&
        link.replaced_count < HIGHSTATE_REPLACED_MAX)
        link.replaced[link.replaced_count++] = x.early;
    x.early = reply;
    x.early_sent = lowstate_sent_count(x.counter);
}

void highstate_each_replaced_early_reply(void (*fn)(uint16_t code, const uint8_t* data, int length))
{
    const HighstateLink& link = highstate.link;
    for (int i = 0; i < link.replaced_count && i < HIGHSTATE_REPLACED_MAX; ++i)
        fn(link.replaced[i].code, link.replaced[i].data, link.replaced[i].length);
}

void highstate_reply_arrived()
{
    // The dispatcher let the reply through only from the router the request
    // went to, so it answers that request.
    if (highstate.exchange.phase != HighstatePhase::NONE)
        lowstate_answered(highstate.exchange.counter);
    // The read sent between two asks is of no use any more; its
    // acknowledgement would hold the next request back.
    if (highstate.exchange.between != 0)
        lowstate_answered(highstate.exchange.between);
    HighstateReach reach = highstate.exchange.reach;
    if (reach == HighstateReach::ONCE && highstate_request_reached_twice())
        reach = HighstateReach::MAYBE_TWICE;
    const HighstateExchange& x = highstate.exchange;
    if (reach != HighstateReach::TWICE && x.early.code == 0 && x.early_sent > 0 &&
        x.early_sent < lowstate_sent_count(x.counter))
        reach = HighstateReach::AFTER_REPLY;
    // The quiet time (doc/transport.md): the copy bound after a request the
    // router may have handled twice, the learned quiet time after a reply
    // that names nothing on a doubling network.
    bool named =
        highstate_reply_named(highstate_kind_of(&HighstateKind::request, highstate.exchange.code));
    int quiet = 0;
    if (reach != HighstateReach::ONCE) {
        // A copy comes within the bound after the request last left; the
        // layer's record of it may be gone (then from now).
        int since = lowstate_sent_count(x.counter) > 0
                        ? int(udp_fine_clock() - lowstate_sent_at(x.counter))
                        : 0;
        quiet = std::max(0, highstate_copies_fine() - since);
    } else if (highstate.exchange.phase == HighstatePhase::ACKED) {
        // Only a reply to a request that went out once and was acknowledged
        // once times the router.
        rtt_sample(&reply_rtt(), HIGHSTATE_REPLY_RTO,
                   rtt_elapsed_ms(highstate.exchange.acked_at, udp_fine_clock()));
    }
    if (!named && highstate_network_doubles())
        quiet = std::max(quiet, highstate_quiet_fine());
    highstate_quiet_for(quiet);
    highstate.link.answered_code = highstate.exchange.code;
    highstate.link.answered_reach = reach;
    end_exchange();
    if (highstate.state == HIGHSTATE_REQUEST_PENDING)
        highstate.state = HIGHSTATE_CONNECTED;
}

int highstate_quiet_left()
{
    int32_t left = int32_t(highstate.link.quiet_until - udp_fine_clock());
    return left > 0 ? left : 0;
}

void highstate_quiet_for(int fine)
{
    if (fine > highstate_quiet_left())
        highstate.link.quiet_until = udp_fine_clock() + uint32_t(fine);
}

int highstate_network_doubles()
{
    return lowstate_doubled() > 0 ? 1 : 0;
}

int highstate_copies_fine()
{
    return HIGHSTATE_COPY_BOUND_MS / UDP_FINE_TICK_MS;
}

void highstate_note_reply_taken(uint16_t code, const uint8_t* data, int length)
{
    highstate.link.last_reply = held(code, data, length);
}

int highstate_quiet_fine()
{
    // Learned from the network, so bounded: one late or forged
    // acknowledgement would otherwise hold every later request past its
    // exchange's deadline.
    int lag = int(std::min<uint32_t>(lowstate_copy_lag(), uint32_t(highstate_copies_fine())));
    return std::min(std::max(rtt_timeout_fine(lowstate_rtt()), 2 * lag + 1),
                    highstate_copies_fine());
}

void highstate_drop_operation()
{
    highstate.state = HIGHSTATE_IDLE;
    highstate.router_addr = 0;
    highstate.target_addr = 0;
    highstate_clear_next();
    highstate.done = HighstateDone{};
    highstate.linemon_fn = nullptr;
    highstate.walk = HighstateWalk{};
    end_exchange();
    highstate_new_registration();
    highstate_stop_timer(&highstate.op_timer);
    highstate_stop_timer(&highstate.rescan_timer);
    list_dispose(&line_list);
    list_dispose(&route_list);
    list_dispose(&filter_list);
    highstate_release_chain();
}

void highstate_new_registration()
{
    stop_fine_timer(&highstate.registration.owed_timer);
    highstate.registration = HighstateRegistration{};
    highstate.link = HighstateLink{};
    for (RttEstimate& kind : highstate.link.reply_rtt)
        rtt_reset(&kind, HIGHSTATE_REPLY_RTO);
    highstate.link.quiet_until = udp_fine_clock();
}

void highstate_release_chain()
{
    HighstateChain& chain = highstate.chain;
    list_dispose(&chain.lines);
    list_dispose(&chain.routes);
    chain.tables_fn = nullptr;
    chain.count_fn = nullptr;
    chain.routes_new = chain.routes_copy = nullptr;
    chain.filters_new = chain.filters_copy = nullptr;
}

namespace {

// The router that may hold this station: the open one, or the one being
// opened once it had our password (its acceptance may have been lost).
uint32_t router_holding_us()
{
    if (highstate.router_addr != 0)
        return highstate.router_addr;
    return highstate.registration.password_given ? highstate.target_addr : 0;
}

// What the caller hears of a failure `code`: a change the router
// acknowledged and never answered may have been made, whatever ended the
// wait for its reply (doc/transport.md).
int outcome_of(int code)
{
    const HighstateKind* kind = highstate_kind_of(&HighstateKind::request, highstate.exchange.code);
    if (kind != nullptr && kind->unanswered != 0 && highstate.exchange.acked_once)
        return kind->unanswered;
    return code;
}

// Ends the operation with `code`: the connection is dropped, and `router`,
// when not 0, is told so by the close request carrying the code.
void abandon(uint32_t router, int code)
{
    int outcome = outcome_of(code);
    highstate_drop_operation();
    disconnect_transport();
    if (router != 0)
        highstate_send_close(router, code);
    report(outcome);
}

}  // namespace

namespace {

// The close is unnumbered: only the router's own word tells that it let
// this station go. Each round sends the close and asks the router, by a
// scan request of its own, which station holds it; the router's answer
// ends the close when it names another station or none, and draws the
// next round at once when it still names this one. An unanswered round is
// sent again after HIGHSTATE_CLOSE_ASK_MS, up to HIGHSTATE_CLOSE_MS from
// the first.
HighstateClose& closing()
{
    return highstate.close;
}

// Milliseconds since the first round; the time waited while the program
// ends counts too (the fine clock stands still then: the start moves back).
int close_elapsed_ms()
{
    return int(udp_fine_clock() - closing().start) * UDP_FINE_TICK_MS;
}

void forget_close()
{
    stop_fine_timer(&closing().timer);
    closing() = HighstateClose{};
}

void close_due();

// The close and the question, or the end once the time is over. Its next
// round is due HIGHSTATE_CLOSE_ASK_MS later. The sends' result.
int close_round()
{
    HighstateClose& c = closing();
    int elapsed = close_elapsed_ms();
    stop_fine_timer(&c.timer);
    uint8_t payload[CLOSE_REQUEST_CODE_LEN];
    int length = c.code != 0 ? msg_pack_close_request(payload, sizeof payload, c.code) : 0;
    int result =
        lowstate_send(c.router, CLOSE_REQUEST, length > 0 ? payload : nullptr, length, 0, nullptr);
    if (result == 0)
        result = lowstate_send(c.router, SCAN_REQUEST, nullptr, 0, 0, nullptr);
    if (result != 0 || elapsed >= HIGHSTATE_CLOSE_MS) {
        forget_close();
        return result;
    }
    c.next_ms = std::min(elapsed + HIGHSTATE_CLOSE_ASK_MS, HIGHSTATE_CLOSE_MS);
    c.timer = udp_start_fine_timer(close_due, (c.next_ms - elapsed) / UDP_FINE_TICK_MS - 1);
    return 0;
}

void close_due()
{
    closing().timer = HIGHSTATE_NO_TIMER;
    if (closing().router != 0)
        close_round();
}

void flush_closes_at_exit()
{
    highstate_flush_closes(0, 1);
}

}  // namespace

void highstate_close_answer(uint32_t sender, const uint8_t* data, int length)
{
    ScanAnswer answer{};
    if (closing().router == 0 || sender != closing().router ||
        !msg_parse_scan_reply(data, length, &answer))
        return;
    if (answer.holder_ip == myutil_get_my_ip())
        close_round();
    else
        forget_close();
}

void highstate_flush_closes(uint32_t router, int keep_spacing)
{
    HighstateClose& c = closing();
    if (c.router == 0 || (router != 0 && router != c.router))
        return;
    if (!keep_spacing) {
        // A new open of the router follows: no close may come after it.
        forget_close();
        return;
    }
    // The program is about to end: it waits for the router's answer, each
    // round at its time, and no longer than the close's time.
    stop_fine_timer(&c.timer);
    int waited = 0;  // not yet a whole fine tick
    while (c.router != 0) {
        int left = c.next_ms - close_elapsed_ms() - waited;
        if (left > 0) {
            waited += udp_wait_ms(left);
            c.start -= uint32_t(waited / UDP_FINE_TICK_MS);
            waited %= UDP_FINE_TICK_MS;
            continue;
        }
        close_round();
        stop_fine_timer(&c.timer);
    }
}

void highstate_forget_closes()
{
    static bool at_exit = false;
    if (!at_exit)
        at_exit = std::atexit(flush_closes_at_exit) == 0;
    forget_close();
}

int highstate_send_close(uint32_t router, int code)
{
    // An earlier close is left to what it had: the router it went to has
    // had its close at least once.
    forget_close();
    HighstateClose& c = closing();
    c.router = router;
    c.code = uint16_t(code);
    c.start = udp_fine_clock();
    return close_round() != 0 ? -1 : 0;
}

void highstate_transport_error(int code)
{
    if (highstate.state == HIGHSTATE_IDLE)
        return;
    // A router that stopped acknowledging may still hold this station: it
    // is told that the connection ends, should it hear.
    uint32_t router =
        code == LOWSTATE_BUSY || code == LOWSTATE_NO_ACK || code == LOWSTATE_UNEXPECTED_REQUEST
            ? router_holding_us()
            : 0;
    abandon(router, code);
}

void highstate_protocol_error(uint32_t sender, int code)
{
    switch (highstate.state) {
    case HIGHSTATE_IDLE:
        return;
    case HIGHSTATE_OPENING:
    case HIGHSTATE_PASSWORD_ASKED:
        // The open is abandoned: the router is not ours, so it is told
        // nothing, unless it had our password (it may have accepted it), but
        // the caller waiting for the open must learn of it.
        abandon(router_holding_us(), code);
        return;
    default:
        break;
    }
    if (sender != 0 && sender == highstate.router_addr) {
        abandon(sender, code);
        return;
    }
    if (code == STATUS_FIRMWARE_FAILED || code == STATUS_RESET_FAILED) {
        // A time-out: the transport keeps its connection state.
        highstate_drop_operation();
        report(code);
    }
}

void highstate_fail(int code)
{
    switch (highstate.state) {
    case HIGHSTATE_OPENING:
    case HIGHSTATE_PASSWORD_ASKED:
        highstate_protocol_error(highstate.target_addr, code);
        return;
    default:
        break;
    }
    if (highstate.router_addr != 0 && highstate.state != HIGHSTATE_IDLE) {
        highstate_protocol_error(highstate.router_addr, code);
        return;
    }
    // No router to blame (an operation started without one open): the
    // caller must still hear that it ended.
    abandon(0, code);
}

// The open router may announce that it drops the connection or a channel;
// neither needs an answer, and what follows shows in its later messages.
int highstate_recv_close(uint32_t, uint16_t, const uint8_t*, int)
{
    return 0;
}
int highstate_recv_isdn_close(uint32_t, uint16_t, const uint8_t*, int)
{
    return 0;
}

// The router's answer to a firmware request: the address its image chunks go to.
int highstate_recv_fw_reply(uint32_t, uint16_t, const uint8_t* data, int length)
{
    uint32_t address = 0;
    if (!msg_parse_fw_reply(data, length, &address))
        return STATUS_PROTOCOL_VIOLATION;
    highstate.state = HIGHSTATE_FW_SENDING;
    highstate_stop_timer(&highstate.op_timer);
    highstate_stop_timer(&highstate.rescan_timer);
    HighstateAddressFn fn = highstate.next.fw_reply;
    highstate_clear_next();
    if (fn != nullptr)
        fn(address);
    return 0;
}
