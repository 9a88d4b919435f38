// The accounting walk: every line target's counters read, position by
// position, or read and reset; and what makes each shown value the line
// target's own.
#include <algorithm>
#include <cstring>

#include "engine.h"
#include "highstate.h"
#include "lowstate.h"
#include "messages.h"
#include "udp.h"

namespace {

// Read and reset, position by position: a plain read first gives a lower
// bound of the counters (they only grow), then the read and reset. A reset
// reply below that bound is not the first reset's (the router handled the
// request twice, and what it counted since the first is all it reports):
// the counters of that line target are doubtful, and marked so.
struct ResetWalk {
    bool reading_bound;                // the plain read of the position is under way
    AccountingCounters bound;          // what it gave
    int watched;                       // the position whose reset reply copies are compared ...
    AccountingCounters watched_reply;  // ... with the reply taken for it ...
    LineTarget* watched_target;        // ... whose counters that reply filled
    bool second_taken;                 // the reply taken showed nothing counted: it may be a
                                       // second reset's that overtook the first's
    bool maybe_twice;                  // the watched position is doubtful only because its
                                       // reset may have reached the router twice
    bool doubtful[MAX_LINE_TARGETS];   // by position
    AccountingCounters bounds[MAX_LINE_TARGETS];  // the plain read of each position
    bool requested[MAX_LINE_TARGETS];  // by position: a reset request was handed to the transport
};
ResetWalk reset_walk = {};

// Counters wrap at 2^32 (a busy line's bytes within days): one lies below
// another when it is less than half the number space behind it (serial
// number arithmetic, RFC 1982), so a wrap reads as growth, not as a reset.
bool serial_below(uint32_t a, uint32_t b)
{
    return a != b && uint32_t(b - a) < 0x80000000u;
}

constexpr uint32_t AccountingCounters::*kCounters[] = {
    &AccountingCounters::charge,     &AccountingCounters::calls_out,
    &AccountingCounters::calls_in,   &AccountingCounters::packets_out,
    &AccountingCounters::packets_in, &AccountingCounters::bytes_out,
    &AccountingCounters::bytes_in};
static_assert(sizeof kCounters / sizeof kCounters[0] * sizeof(uint32_t) ==
                  sizeof(AccountingCounters),
              "every counter compared");

bool below(const AccountingCounters& got, const AccountingCounters& bound)
{
    for (uint32_t AccountingCounters::*c : kCounters)
        if (serial_below(got.*c, bound.*c))
            return true;
    return false;
}

bool same(const AccountingCounters& a, const AccountingCounters& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool nothing_counted(const AccountingCounters& c)
{
    return same(c, AccountingCounters{});
}

// Each counter the greater of the two. Either is a count the router gave
// (a wrap in between only means it counted more), so the greater is a lower
// bound of what it counted.
AccountingCounters at_least(const AccountingCounters& a, const AccountingCounters& b)
{
    AccountingCounters out = a;
    for (uint32_t AccountingCounters::*c : kCounters)
        out.*c = std::max(a.*c, b.*c);
    return out;
}

// The router may have reset the position twice: what it cleared is at least
// its plain read, and at least any one reset's reply; the line target shows
// the greater of them, as a lower bound.
void mark_doubtful(int position, LineTarget* target)
{
    reset_walk.doubtful[position] = true;
    if (target != nullptr)
        target->counters = at_least(target->counters, reset_walk.bounds[position]);
}

// A reply to the reset that comes after the one taken, while the engine
// waits for copies. The same counters again are a copy (the network's, or
// a router's kept reply). Counters all 0 are the reply of a router that
// handled the reset again and had counted nothing since the first: nothing
// was lost. When the reply taken was such a one (the second overtook the
// first on the way), a reply not below the plain read is the first reset's:
// its counters are the line target's. The plain read's counters may be a
// late copy of its reply. Any other counters are a second reset's, and
// what the router had counted between the two is gone: the position is
// doubtful.
void judge_reset_copy(uint16_t code, const uint8_t* data, int length)
{
    AccountingCounters copy{};
    int position = reset_walk.watched;
    if (code != GET_ACCOUNTING_REPLY || position < 0 || position >= MAX_LINE_TARGETS ||
        highstate.walk.list_new == nullptr || !msg_parse_accounting(data, length, &copy))
        return;
    if (same(copy, reset_walk.watched_reply) || nothing_counted(copy)) {
        // The second arrival was answered with the kept reply, or handled
        // with nothing counted since the first: nothing was lost.
        if (reset_walk.maybe_twice) {
            reset_walk.maybe_twice = false;
            reset_walk.doubtful[position] = false;
        }
        return;
    }
    if (reset_walk.second_taken && !below(copy, reset_walk.bound)) {
        reset_walk.second_taken = false;
        reset_walk.maybe_twice = false;
        reset_walk.watched_reply = copy;
        if (reset_walk.watched_target != nullptr)
            reset_walk.watched_target->counters = copy;
        reset_walk.doubtful[position] = false;
        return;
    }
    if (same(copy, reset_walk.bound))
        return;
    reset_walk.second_taken = false;
    reset_walk.maybe_twice = false;
    mark_doubtful(position, reset_walk.watched_target);
}

// A reply dropped as a copy: only the wait for copies right after the
// reset can bring its second reply; later copies are of later exchanges
// (another line target's counters).
void watch_reset_copy(uint16_t code, const uint8_t* data, int length)
{
    if (highstate_quiet_left() > 0)
        judge_reset_copy(code, data, length);
}

// The reset reply taken for the present position: the replies after it
// are compared with it (watch_reset_copy).
void watch_copies_of(const AccountingCounters& taken, bool maybe_twice)
{
    reset_walk.maybe_twice = maybe_twice;
    ListNode* node = highstate.walk.cur_new;
    reset_walk.watched = highstate.walk.count;
    reset_walk.watched_reply = taken;
    reset_walk.watched_target = node != nullptr ? static_cast<LineTarget*>(node->element) : nullptr;
    reset_walk.second_taken = nothing_counted(taken);
    highstate.link.copy_watch = watch_reset_copy;
}

void send_accounting(uint8_t mode)
{
    uint8_t payload[GET_ACCOUNTING_REQUEST_LEN];
    int n = msg_pack_get_accounting(payload, sizeof payload, mode,
                                    static_cast<uint16_t>(highstate.walk.count));
    highstate.expect = GET_ACCOUNTING_REPLY;
    highstate.state = HIGHSTATE_REQUEST_PENDING;
    const int position = highstate.walk.count;
    if (mode == ACCOUNTING_READ_RESET && position >= 0 && position < MAX_LINE_TARGETS)
        reset_walk.requested[position] = true;
    // A plain read is the same twice, and a copy of its reply cannot pass
    // for the next one (the engine orders the exchanges). A read and reset
    // handled twice would return the counters it had just cleared: it is
    // only repeated under its own number, which a router that keeps its
    // replies answers with the kept one.
    highstate_send_request(highstate.router_addr, GET_ACCOUNTING_REQUEST, payload, n, 0,
                           mode == ACCOUNTING_READ_RESET);
}

// A plain read's reply names nothing: before the network is seen to bring
// datagrams twice, each is taken in order, and a copy of one could pass for
// the next. Once it is seen, whenever that is, every position read since
// the last one that was safe is read again, each now after a quiet time;
// the walk ends only once a quiet time after its last reply showed no
// doubling it had not known of.
struct PlainWalk {
    int safe_count;         // the first position not known to hold its own counters ...
    ListNode* safe_node;    // ... and its node
    bool knew_doubles;      // the walk has seen the network double
    bool sent_after_quiet;  // the request of the position under way went out after a quiet time
};
PlainWalk plain_walk = {};

// The first request of a position: a read and reset begins with the plain
// read of its lower bound.
void send_position(uint8_t mode)
{
    reset_walk.reading_bound = mode == ACCOUNTING_READ_RESET;
    plain_walk.sent_after_quiet = plain_walk.knew_doubles;
    send_accounting(mode == ACCOUNTING_READ_RESET ? ACCOUNTING_READ : mode);
}

// The network was seen to double for the first time: back to the first
// position that may hold another's counters.
bool rewind_on_doubling()
{
    if (plain_walk.knew_doubles || !highstate_network_doubles())
        return false;
    plain_walk.knew_doubles = true;
    highstate.walk.count = plain_walk.safe_count;
    highstate.walk.cur_new = plain_walk.safe_node;
    send_position(ACCOUNTING_READ);
    return true;
}

void start_accounting(ListCallback fn, ListObject* lines, uint8_t mode, HighstateCountersFn step)
{
    reset_walk = ResetWalk{};
    reset_walk.watched = -1;
    plain_walk = PlainWalk{};
    plain_walk.safe_node = lines != nullptr ? lines->head : nullptr;
    plain_walk.knew_doubles = highstate_network_doubles() != 0;
    highstate.link.copy_watch = nullptr;
    if (lines == nullptr || lines->head == nullptr) {
        if (fn != nullptr)
            fn(lines);
        return;
    }
    ++highstate.serial;
    highstate.walk.count = 0;
    highstate.done.list = fn;
    highstate.walk.list_new = lines;
    highstate.walk.cur_new = lines->head;
    highstate_clear_next();
    highstate.next.counters = step;
    send_position(mode);
}

// The walk is over: the list goes back to the caller.
void finish_walk()
{
    highstate.link.copy_watch = nullptr;
    ListObject* lines = highstate.walk.list_new;
    highstate.walk.list_new = nullptr;
    ListCallback fn = highstate.done.list;
    highstate.done.list = nullptr;
    highstate_clear_next();
    if (fn != nullptr)
        fn(lines);
}

void help_accounting(const AccountingCounters* counters);

// The walk the wait for copies belongs to: that timer is not held, so an
// operation that ends during the wait cannot stop it.
uint32_t watch_serial = 0;

// The wait for copies of the last reply is over, unless the walk was
// dropped meanwhile.
void finish_after_watch()
{
    if (highstate.serial != watch_serial || highstate.walk.list_new == nullptr)
        return;
    if (highstate.next.counters == help_accounting && rewind_on_doubling())
        return;
    finish_walk();
}

// The counters of the line target at the walk's position; then the next
// position, or the list back to the caller.
void accounting_step(const AccountingCounters* counters, uint8_t mode)
{
    ListNode* node = highstate.walk.cur_new;
    if (node == nullptr)
        return;
    auto* target = static_cast<LineTarget*>(node->element);
    if (target != nullptr)
        target->counters = *counters;
    int position = highstate.walk.count;
    if (mode == ACCOUNTING_READ_RESET && position >= 0 && position < MAX_LINE_TARGETS &&
        reset_walk.doubtful[position])
        mark_doubtful(position, target);
    ++highstate.walk.count;
    highstate.walk.cur_new = node->next;
    if (highstate.walk.cur_new != nullptr) {
        send_position(mode);
        return;
    }
    // The walk ends only once no copy of its replies can still come, so
    // that none is taken by the next walk, of this run or of the next one
    // of this station (a reset reply's copy is judged meanwhile). So may,
    // on a network not yet seen to double, what shows that a plain read
    // took a copy.
    if (mode == ACCOUNTING_READ && !plain_walk.knew_doubles)
        highstate_quiet_for(highstate_quiet_fine());
    int left = highstate_quiet_left();
    if (left > 0) {
        watch_serial = highstate.serial;
        if (udp_start_fine_timer(finish_after_watch, left - 1) != UDP_NO_TIMER)
            return;
    }
    finish_walk();
}

}  // namespace

int highstate_counters_doubtful(int position)
{
    return position >= 0 && position < MAX_LINE_TARGETS && reset_walk.doubtful[position]
               ? HIGHSTATE_COUNTERS_AT_LEAST
               : 0;
}

int highstate_reset_requested(int position)
{
    return position >= 0 && position < MAX_LINE_TARGETS && reset_walk.requested[position] ? 1 : 0;
}

namespace {

void help_accounting(const AccountingCounters* counters)
{
    if (rewind_on_doubling())
        return;
    if (plain_walk.sent_after_quiet && highstate.walk.cur_new != nullptr) {
        plain_walk.safe_count = highstate.walk.count + 1;
        plain_walk.safe_node = highstate.walk.cur_new->next;
    }
    accounting_step(counters, ACCOUNTING_READ);
}

void help_accreset(const AccountingCounters* counters)
{
    if (reset_walk.reading_bound) {
        reset_walk.reading_bound = false;
        reset_walk.bound = *counters;
        if (highstate.walk.count >= 0 && highstate.walk.count < MAX_LINE_TARGETS)
            reset_walk.bounds[highstate.walk.count] = *counters;
        send_accounting(ACCOUNTING_READ_RESET);
        return;
    }
    int position = highstate.walk.count;
    // A reset reply below the plain read is not the first reset's; a reset
    // asked again under a new number after the router had it was made
    // twice. Either way the position is doubtful, unless the replies that
    // follow tell the two resets apart (judge_reset_copy).
    if (position >= 0 && position < MAX_LINE_TARGETS &&
        (below(*counters, reset_walk.bound) ||
         highstate.link.answered_reach == HighstateReach::TWICE))
        reset_walk.doubtful[position] = true;
    // The reply taken came before the reset went out again: the router had
    // the first, and may have had the repeat too. One that handled the
    // repeat reset twice, and when its second reply is lost on the way
    // nothing tells it from one that only acknowledged the repeat. What was
    // counted between the two is gone, so the position is a lower bound
    // unless a later reply settles it.
    const bool maybe_twice = highstate.link.answered_reach == HighstateReach::AFTER_REPLY &&
                             position >= 0 && position < MAX_LINE_TARGETS &&
                             !reset_walk.doubtful[position];
    if (maybe_twice)
        reset_walk.doubtful[position] = true;
    if (highstate_network_doubles()) {
        // The network doubles datagrams: the reset may reach the router
        // twice, and a router that handles it again answers each; the engine
        // waits for such copies before the next request. Other replies that
        // came before the acknowledgement, with the one taken, count as such
        // copies.
        watch_copies_of(*counters, maybe_twice);
        highstate_each_replaced_early_reply(judge_reset_copy);
    } else if (highstate.link.answered_reach != HighstateReach::ONCE) {
        // The reset itself went out more than once (its acknowledgement was
        // late or lost); the engine already waits for copies of its reply.
        watch_copies_of(*counters, maybe_twice);
    }
    // An earlier reply may have taken the place of the one taken.
    AccountingCounters shown = *counters;
    if (highstate.link.copy_watch != nullptr && reset_walk.watched == position)
        shown = reset_walk.watched_reply;
    accounting_step(&shown, ACCOUNTING_READ_RESET);
}

}  // namespace

void highstate_get_accounting(ListCallback fn, ListObject* lines)
{
    start_accounting(fn, lines, ACCOUNTING_READ, help_accounting);
}

void highstate_get_acc_reset(ListCallback fn, ListObject* lines)
{
    start_accounting(fn, lines, ACCOUNTING_READ_RESET, help_accreset);
}

int highstate_recv_accounting(uint32_t, uint16_t, const uint8_t* data, int length)
{
    if (highstate.expect != GET_ACCOUNTING_REPLY)
        return STATUS_PROTOCOL_VIOLATION;
    AccountingCounters counters{};
    if (!msg_parse_accounting(data, length, &counters))
        return STATUS_PROTOCOL_VIOLATION;
    highstate_reply_arrived();
    highstate.state = HIGHSTATE_CONNECTED;
    HighstateCountersFn fn = highstate.next.counters;
    if (fn != nullptr)
        fn(&counters);
    return 0;
}
