// The accounting walk: every line target's counters read, position by
// position, or read and reset; and what makes each shown value the line
// target's own.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine.h"
#include "highstate.h"
#include "lowstate.h"
#include "list.h"
#include "messages.h"
#include "myutil.h"
#include "udp.h"

namespace {

// What the walk knows of one position of the line-target table (the list
// order: the router counts its line targets in use, so a position is not a
// slot).
struct Position {
    LineTarget* target;        // the list's line target there (the caller's: only during the walk)
    AccountingCounters bound;  // read and reset: the plain read, a lower bound of the counters
    bool reset_sent;           // a reset request was handed to the transport
    bool doubtful;             // the reset may have been made twice: the values are a lower bound
    AccountingCounters taken;  // the reply taken for it (read and reset: what was cleared)
    bool moved;                // the table changed at or before this position: the names of
    char listed_host[HOST_LEN + 1];  // ... the list's line target there
    char listed_phone[PHONE_LEN + 1];
    char now_host[HOST_LEN + 1];    // ... and of the one the router holds there now
    char now_phone[PHONE_LEN + 1];  // (empty: none)
};

// The walk, position by position, with all it knows. It outlives the
// walk: the front ends ask what it found after the list came back, until
// the next walk begins.
struct AccountingWalk {
    uint8_t mode;  // ACCOUNTING_READ or ACCOUNTING_READ_RESET
    Position at[MAX_LINE_TARGETS];
    uint32_t serial;  // the walk the wait for copies belongs to (that timer is not held, so an
                      // operation that ends during the wait cannot stop it)

    // Read and reset: a plain read first gives a lower bound of the counters
    // (they only grow), then the read and reset. A reset reply below that
    // bound is not the first reset's (the router handled the request twice,
    // and what it counted since the first is all it reports): the counters
    // of that line target are doubtful, and marked so.
    bool reading_bound;    // the plain read of the position is under way
    int watched;           // the position whose reset reply copies are compared with its taken
    uint32_t watch_until;  // ... until the quiet time after its reset ends (fine clock)
    bool second_taken;     // the reply taken showed nothing counted, or the plain read's counters:
                           // it may be a second reset's, or a copy of the read's reply,
                           // that overtook the first's
    bool maybe_twice;      // the watched position is doubtful only because its reset may have
                           // reached the router twice

    // A plain read's reply names nothing: before the network is seen to
    // bring datagrams twice, each is taken in order, and a copy of one could
    // pass for the next. Once it is seen, whenever that is, every position
    // read since the last one that was safe is read again, each now after a
    // quiet time; the walk ends only once a quiet time after its last reply
    // showed no doubling it had not known of.
    int safe_count;       // the first position not known to hold its own counters ...
    ListNode* safe_node;  // ... and its node
    bool knew_doubles;    // the walk has seen the network double: every request since went
                          // out after a quiet time (it changes only as a position is sent)

    // The walk asks by position: a line target deleted or added meanwhile
    // moves every position from it on. The names the router holds are read
    // again at the end, slot by slot as a table read goes (the engine's
    // walk index and retries); a position whose line target is no longer
    // the list's may have answered for another.
    int slots;       // slots to read
    int named;       // line targets in use found so far
    int moved_from;  // the first position whose line target is not the list's; -1 none yet
    bool changed;    // a position's line target is not the list's
};
AccountingWalk walk = {};

// The one bound check: the walk's record of a 0-based position, or null
// beyond what a router holds.
Position* position_at(int position)
{
    return position >= 0 && position < MAX_LINE_TARGETS ? &walk.at[position] : nullptr;
}

Position* current()
{
    return position_at(highstate.walk.count);
}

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
void mark_doubtful(Position& at)
{
    at.doubtful = true;
    if (at.target != nullptr)
        at.target->counters = at_least(at.target->counters, at.bound);
}

// A reply to the reset that comes after the one taken, while the engine
// waits for copies. The same counters again are a copy (the network's, or
// a router's kept reply). Counters all 0 are the reply of a router that
// handled the reset again and had counted nothing since the first: nothing
// was lost. When the reply taken was such a one (the second overtook the
// first on the way), or the plain read's counters again (the network's
// copy of the read's reply came before the reset's own), a reply not below
// the plain read is the first reset's: its counters are the line target's.
// The plain read's counters may be a late copy of its reply. Any other
// counters are a second reset's, and what the router had counted between
// the two is gone: the position is doubtful.
void judge_reset_copy(uint16_t code, const uint8_t* data, int length)
{
    AccountingCounters copy{};
    Position* at = position_at(walk.watched);
    if (code != GET_ACCOUNTING_REPLY || at == nullptr || highstate.walk.list_new == nullptr ||
        !msg_parse_accounting(data, length, &copy))
        return;
    if (same(copy, at->taken) || nothing_counted(copy)) {
        // The second arrival was answered with the kept reply, or handled
        // with nothing counted since the first: nothing was lost.
        if (walk.maybe_twice) {
            walk.maybe_twice = false;
            at->doubtful = false;
        }
        return;
    }
    if (walk.second_taken && !below(copy, at->bound)) {
        walk.second_taken = false;
        walk.maybe_twice = false;
        at->taken = copy;
        if (at->target != nullptr)
            at->target->counters = copy;
        at->doubtful = false;
        return;
    }
    if (same(copy, at->bound))
        return;
    walk.second_taken = false;
    walk.maybe_twice = false;
    mark_doubtful(*at);
}

// A reply dropped as a copy: only the wait for copies right after the
// reset can bring its second reply; later copies are of later exchanges
// (another line target's counters). The next position's read goes out
// once that wait is over, and on a doubling network its reply starts a
// quiet time of its own, in which a copy of that reply comes: it is no
// reply to the watched reset.
void watch_reset_copy(uint16_t code, const uint8_t* data, int length)
{
    if (int32_t(walk.watch_until - udp_fine_clock()) > 0)
        judge_reset_copy(code, data, length);
}

// The reset reply taken for the present position: the replies after it
// are compared with it (watch_reset_copy).
void watch_copies_of(const AccountingCounters& taken, bool maybe_twice)
{
    walk.maybe_twice = maybe_twice;
    walk.watched = highstate.walk.count;
    walk.watch_until = udp_fine_clock() + uint32_t(highstate_quiet_left());
    const Position* at = current();
    walk.second_taken = nothing_counted(taken) || (at != nullptr && same(taken, at->bound));
    highstate.link.copy_watch = watch_reset_copy;
}

void send_accounting(uint8_t mode)
{
    uint8_t payload[GET_ACCOUNTING_REQUEST_LEN];
    int n = msg_pack_get_accounting(payload, sizeof payload, mode,
                                    static_cast<uint16_t>(highstate.walk.count));
    Position* at = current();
    if (mode == ACCOUNTING_READ_RESET && at != nullptr)
        at->reset_sent = true;
    // A plain read is the same twice, and a copy of its reply cannot pass
    // for the next one (the engine orders the exchanges). A read and reset
    // handled twice would return the counters it had just cleared: it is
    // only repeated under its own number, which a router that keeps its
    // replies answers with the kept one.
    highstate_send_request(highstate.router_addr, GET_ACCOUNTING_REQUEST, payload, n, 0,
                           mode == ACCOUNTING_READ_RESET);
}

// The first request of a position: a read and reset begins with the plain
// read of its lower bound.
void send_position()
{
    walk.reading_bound = walk.mode == ACCOUNTING_READ_RESET;
    send_accounting(ACCOUNTING_READ);
}

// The network was seen to double for the first time: back to the first
// position that may hold another's counters.
bool rewind_on_doubling()
{
    if (walk.knew_doubles || !highstate_network_doubles())
        return false;
    walk.knew_doubles = true;
    highstate.walk.count = walk.safe_count;
    highstate.walk.cur_new = walk.safe_node;
    send_position();
    return true;
}

void start_accounting(ListCallback fn, ListObject* lines, uint8_t mode, HighstateCountersFn step)
{
    walk = AccountingWalk{};
    walk.mode = mode;
    walk.watched = -1;
    walk.safe_node = lines != nullptr ? lines->head : nullptr;
    walk.knew_doubles = highstate_network_doubles() != 0;
    highstate.link.copy_watch = nullptr;
    if (lines == nullptr || lines->head == nullptr) {
        if (fn != nullptr)
            fn(lines);
        return;
    }
    int position = 0;
    for (ListNode* node = lines->head; node != nullptr; node = node->next, ++position)
        if (Position* at = position_at(position))
            at->target = static_cast<LineTarget*>(node->element);
    ++highstate.serial;
    highstate.walk.count = 0;
    highstate.done.list = fn;
    highstate.walk.list_new = lines;
    highstate.walk.cur_new = lines->head;
    highstate_clear_next();
    highstate.next.counters = step;
    send_position();
}

// ------------------------------------------------- the names read again

// The list's line target and the one the router holds now are the same
// when their remote host and telephone number are.
bool same_names(const LineTarget& listed, const LineTarget& now)
{
    if (std::strcmp(listed.phone, now.phone) != 0)
        return false;
    if (std::strcmp(listed.host, now.host) == 0)
        return true;
    const uint32_t address = myutil_get_host_addr(listed.host);
    return address != 0 && address == myutil_get_host_addr(now.host);
}

// Slots to read: every slot a line target of the list was read from, and
// at least as many as the list has line targets.
int slots_to_read(const ListObject* lines)
{
    int slots = lines->count;
    for (const ListNode* node = lines->head; node != nullptr; node = node->next) {
        const auto* line = static_cast<const LineTarget*>(node->element);
        if (line != nullptr && line->index >= slots)
            slots = line->index + 1;
    }
    return std::min(slots, MAX_LINE_TARGETS);
}

void send_name_request()
{
    uint8_t payload[GET_ENTRY_REQUEST_LEN];
    const uint16_t slot = static_cast<uint16_t>(highstate.walk.index);
    int n = msg_pack_get_entry(payload, sizeof payload, TABLE_LINES, slot);
    highstate_send_request(highstate.router_addr, GET_ENTRY_REQUEST, payload, n,
                           highstate_entry_key(TABLE_LINES, slot));
}

// The walk is over: the list goes back to the caller.
void hand_back()
{
    ListObject* lines = highstate.walk.list_new;
    highstate.walk.list_new = nullptr;
    ListCallback fn = highstate.done.list;
    highstate.done.list = nullptr;
    highstate_clear_next();
    if (fn != nullptr)
        fn(lines);
}

// The names are read: from the first position whose line target is no
// longer the list's, every position may have answered for another line
// target, before the change or after it. Their values are not shown as
// anyone's; what was cleared there is kept with the position.
void judge_names()
{
    // Positions beyond the line targets found are gone from the router.
    const int first = walk.moved_from >= 0 ? walk.moved_from : walk.named;
    for (int p = first; p < MAX_LINE_TARGETS && walk.at[p].target != nullptr; ++p) {
        Position& at = walk.at[p];
        walk.changed = true;
        at.moved = true;
        myutil_copy_text(at.listed_host, at.target->host);
        myutil_copy_text(at.listed_phone, at.target->phone);
        at.target->counters = AccountingCounters{};
    }
    hand_back();
}

// One slot of the line-target table, read again.
void name_step(uint8_t, void* record)
{
    auto* now = static_cast<LineTarget*>(record);
    if (now->index != highstate.walk.index) {
        std::free(now);
        if (++highstate.walk.retries > HIGHSTATE_READ_RETRIES) {
            highstate_fail(STATUS_PROTOCOL_VIOLATION);
            return;
        }
        send_name_request();
        return;
    }
    highstate.walk.retries = 0;
    // An empty slot holds no line target: the positions skip it.
    if (now->host[0] != '\0') {
        Position* at = position_at(walk.named);
        if (at != nullptr && at->target != nullptr) {
            if (walk.moved_from < 0 && !same_names(*at->target, *now))
                walk.moved_from = walk.named;
            myutil_copy_text(at->now_host, now->host);
            myutil_copy_text(at->now_phone, now->phone);
            ++walk.named;
        }
    }
    std::free(now);
    if (++highstate.walk.index >= walk.slots) {
        highstate_clear_next();
        judge_names();
        return;
    }
    send_name_request();
}

// The positions are all answered and no copy of their replies can still
// come: the names the router holds now are read, slot by slot.
void read_names_again()
{
    highstate.link.copy_watch = nullptr;
    highstate.walk.index = 0;
    walk.slots = slots_to_read(highstate.walk.list_new);
    walk.named = 0;
    highstate.walk.retries = 0;
    walk.moved_from = -1;
    highstate_clear_next();
    highstate.next.entry = name_step;
    send_name_request();
}

void help_accounting(const AccountingCounters* counters);

// The wait for copies of the last reply is over, unless the walk was
// dropped meanwhile.
void finish_after_watch()
{
    if (highstate.serial != walk.serial || highstate.walk.list_new == nullptr ||
        highstate.next.counters == nullptr)
        return;
    if (highstate.next.counters == help_accounting && rewind_on_doubling())
        return;
    read_names_again();
}

// The counters of the line target at the walk's position; then the next
// position, or the names read again.
void accounting_step(const AccountingCounters* counters)
{
    ListNode* node = highstate.walk.cur_new;
    if (node == nullptr)
        return;
    auto* target = static_cast<LineTarget*>(node->element);
    if (target != nullptr)
        target->counters = *counters;
    Position* at = current();
    if (at != nullptr && walk.mode == ACCOUNTING_READ_RESET && at->doubtful)
        mark_doubtful(*at);
    ++highstate.walk.count;
    highstate.walk.cur_new = node->next;
    if (highstate.walk.cur_new != nullptr) {
        send_position();
        return;
    }
    // The walk ends only once no copy of its replies can still come, so
    // that none is taken by the next walk, of this run or of the next one
    // of this station (a reset reply's copy is judged meanwhile). So may,
    // on a network not yet seen to double, what shows that a plain read
    // took a copy.
    if (walk.mode == ACCOUNTING_READ && !walk.knew_doubles)
        highstate_quiet_for(highstate_quiet_fine());
    int left = highstate_quiet_left();
    if (left > 0) {
        walk.serial = highstate.serial;
        if (udp_start_fine_timer(finish_after_watch, left - 1) != UDP_NO_TIMER)
            return;
    }
    read_names_again();
}

}  // namespace

int highstate_counters_doubtful(int position)
{
    const Position* at = position_at(position);
    if (at == nullptr)
        return 0;
    if (at->moved)
        return HIGHSTATE_COUNTERS_MOVED;
    return at->doubtful ? HIGHSTATE_COUNTERS_AT_LEAST : 0;
}

int highstate_reset_requested(int position)
{
    const Position* at = position_at(position);
    return at != nullptr && at->reset_sent ? 1 : 0;
}

int highstate_lines_changed()
{
    return walk.changed ? 1 : 0;
}

int highstate_cleared_elsewhere(int position, HighstateCleared* out)
{
    const Position* at = position_at(position);
    if (at == nullptr || !at->moved || !at->reset_sent)
        return 0;
    if (out != nullptr) {
        *out = HighstateCleared{};
        out->position = position;
        out->counters = at->taken;
        out->at_least = at->doubtful ? 1 : 0;
        myutil_copy_text(out->listed_host, at->listed_host);
        myutil_copy_text(out->listed_phone, at->listed_phone);
        myutil_copy_text(out->now_host, at->now_host);
        myutil_copy_text(out->now_phone, at->now_phone);
    }
    return 1;
}

namespace {

void help_accounting(const AccountingCounters* counters)
{
    if (rewind_on_doubling())
        return;
    if (walk.knew_doubles && highstate.walk.cur_new != nullptr) {
        walk.safe_count = highstate.walk.count + 1;
        walk.safe_node = highstate.walk.cur_new->next;
    }
    if (Position* at = current())
        at->taken = *counters;
    accounting_step(counters);
}

void help_accreset(const AccountingCounters* counters)
{
    Position* at = current();
    if (walk.reading_bound) {
        walk.reading_bound = false;
        if (at != nullptr)
            at->bound = *counters;
        send_accounting(ACCOUNTING_READ_RESET);
        return;
    }
    if (at == nullptr) {
        accounting_step(counters);
        return;
    }
    at->taken = *counters;
    // A reset reply below the plain read is not the first reset's; a reset
    // asked again under a new number after the router had it was made
    // twice. Either way the position is doubtful, unless the replies that
    // follow tell the two resets apart (judge_reset_copy).
    if (below(*counters, at->bound) || highstate.link.answered_reach == HighstateReach::TWICE)
        at->doubtful = true;
    // The reply taken came before the reset went out again: the router had
    // the first, and may have had the repeat too. One that handled the
    // repeat reset twice, and when its second reply is lost on the way
    // nothing tells it from one that only acknowledged the repeat. What was
    // counted between the two is gone, so the position is a lower bound
    // unless a later reply settles it.
    const bool maybe_twice =
        highstate.link.answered_reach == HighstateReach::AFTER_REPLY && !at->doubtful;
    if (maybe_twice)
        at->doubtful = true;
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
    accounting_step(&at->taken);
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
    AccountingCounters counters{};
    if (!msg_parse_accounting(data, length, &counters))
        return STATUS_PROTOCOL_VIOLATION;
    highstate_reply_arrived();
    HighstateCountersFn fn = highstate.next.counters;
    if (fn != nullptr)
        fn(&counters);
    return 0;
}
