// Finding the routers, asking them for their B-channels, and opening
// (registering with) one router, with its password when it asks for one.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine.h"
#include "highstate.h"
#include "lowstate.h"
#include "messages.h"
#include "myutil.h"
#include "udp.h"

namespace {

void broadcast(uint16_t code)
{
    lowstate_send(highstate.broadcast_addr, code, nullptr, 0, 0, nullptr);
}

// A scan or query is a short chain of one-tick steps, one timer at a time,
// so that a later scan or query can stop what is left of an earlier one.
void start_window(UdpTimerFunction step, int ticks)
{
    highstate.window_timer = udp_start_timer(step, ticks);
}

void stop_window()
{
    highstate_stop_timer(&highstate.window_timer);
    highstate.window_left = 0;
}

// A send that failed while opening: the transport has already reported the
// cause through the error path, whose callback may have started a new
// operation; only an open that is still this one goes back to idle here.
void open_send_failed(uint32_t serial, int32_t state)
{
    if (highstate.serial == serial && highstate.state == state) {
        highstate_drop_operation();
        lowstate_set_connect_state(0, 1, 0);
    }
    if (highstate.error_fn != nullptr)
        highstate.error_fn(-1);
}

}  // namespace

namespace {

// One more request of the scan or query, or after the last its end marker.
void window_step()
{
    highstate.window_timer = HIGHSTATE_NO_TIMER;
    if (highstate.window_left-- > 0) {
        broadcast(highstate.window_code);
        start_window(window_step, 0);
        return;
    }
    HighstateNext next = highstate.next;
    highstate.next.scan = nullptr;
    highstate.next.states = nullptr;
    if (highstate.window_code == SCAN_REQUEST && next.scan != nullptr) {
        ScanAnswer end{};
        end.status = 1;
        next.scan(&end);
    } else if (highstate.window_code == STATE_QUERY && next.states != nullptr) {
        RouterState end{};
        end.status = 1;
        next.states(&end);
    }
}

// A request at once and `more` on the ticks after the next; the end marker
// on the tick after them.
void start_broadcasts(uint16_t code, int more)
{
    ++highstate.serial;
    stop_window();
    highstate.window_code = code;
    broadcast(code);
    highstate.window_left = more;
    start_window(window_step, 1);
}

}  // namespace

void highstate_scan_net(ScanCallback fn)
{
    if (highstate.state != HIGHSTATE_IDLE)
        return;
    highstate_clear_next();
    highstate.next.scan = fn;
    start_broadcasts(SCAN_REQUEST, HIGHSTATE_SCAN_TICKS - 1);
}

void highstate_get_router_states(RouterStateCallback fn)
{
    if (highstate.state != HIGHSTATE_IDLE)
        return;
    highstate_clear_next();
    highstate.next.states = fn;
    start_broadcasts(STATE_QUERY, HIGHSTATE_QUERY_TICKS - 1);
}

namespace {

bool openable(uint32_t address)
{
    return highstate.state == HIGHSTATE_IDLE && address != 0 && address != highstate.broadcast_addr;
}

int open_router(OpenCallback fn, uint32_t address)
{
    uint32_t serial = ++highstate.serial;
    stop_window();
    // A close request still owed to the router would end the new
    // registration: it goes now, before the open.
    highstate_flush_closes(address, 0);
    highstate_clear_next();
    highstate.next.open = fn;
    highstate.target_addr = address;
    highstate.state = HIGHSTATE_OPENING;
    // Another router's reply times say nothing about this one's, and nothing
    // of an earlier registration (a password given, copies awaited) holds.
    highstate_new_registration();
    // A second open from this station only restarts the registration.
    int result = highstate_send_request(address, OPEN_REQUEST, nullptr, 0, 0);
    if (result < 0)
        open_send_failed(serial, HIGHSTATE_OPENING);
    return result;
}

// A router chosen from a list of scanned routers: another unit may have
// taken its address since the scan. The address is asked once more, as a
// scan asks (at once and on the next two ticks), and only the unit chosen
// is opened.
struct ListedOpen {
    bool asking;
    uint32_t serial;  // the check's operation; a later one ends it
    uint32_t address;
    uint8_t hw[6];  // the unit chosen
    OpenCallback fn;
};
ListedOpen listed;

// Another unit answered (`answered`), or none did (null): nothing is sent.
void refuse_listed(const uint8_t* answered)
{
    OpenReply reply{};
    reply.kind = OPEN_REFUSED;
    reply.reason = HIGHSTATE_OTHER_UNIT;
    if (answered != nullptr)
        std::snprintf(reply.text, sizeof reply.text, "%02x-%02x-%02x-%02x-%02x-%02x", answered[0],
                      answered[1], answered[2], answered[3], answered[4], answered[5]);
    OpenCallback fn = listed.fn;
    listed = ListedOpen{};
    if (fn != nullptr)
        fn(&reply);
}

bool listed_asking()
{
    return listed.asking && listed.serial == highstate.serial && highstate.state == HIGHSTATE_IDLE;
}

void listed_step()
{
    highstate.window_timer = HIGHSTATE_NO_TIMER;
    if (!listed_asking())
        return;
    if (highstate.window_left-- > 0) {
        lowstate_send(listed.address, SCAN_REQUEST, nullptr, 0, 0, nullptr);
        start_window(listed_step, 0);
        return;
    }
    refuse_listed(nullptr);
}

// The answer of the unit at the address asked.
void listed_answer(const ScanAnswer& answer)
{
    stop_window();
    if (std::memcmp(answer.hw, listed.hw, sizeof listed.hw) != 0) {
        refuse_listed(answer.hw);
        return;
    }
    OpenCallback fn = listed.fn;
    uint32_t address = listed.address;
    listed = ListedOpen{};
    open_router(fn, address);
}

}  // namespace

int highstate_open_router(OpenCallback fn, uint32_t address)
{
    if (!openable(address))
        return 0;
    return open_router(fn, address);
}

int highstate_open_listed_router(OpenCallback fn, uint32_t address, const uint8_t* hw)
{
    if (hw == nullptr)
        return highstate_open_router(fn, address);
    if (!openable(address))
        return 0;
    stop_window();
    highstate_clear_next();
    listed = ListedOpen{true, ++highstate.serial, address, {}, fn};
    std::memcpy(listed.hw, hw, sizeof listed.hw);
    highstate.window_left = HIGHSTATE_SCAN_TICKS - 1;
    if (lowstate_send(address, SCAN_REQUEST, nullptr, 0, 0, nullptr) < 0) {
        // An address that cannot be asked cannot be opened either: the
        // open says why.
        listed = ListedOpen{};
        return open_router(fn, address);
    }
    start_window(listed_step, 1);
    return 1;
}

void highstate_send_password(OpenCallback, uint16_t seq, const char* password, uint16_t seed)
{
    if (highstate.state != HIGHSTATE_PASSWORD_ASKED)
        return;
    if (password == nullptr)
        password = "";
    // A longer password cannot be the right one; the router's own time-out
    // ends the attempt.
    if (std::strlen(password) > static_cast<size_t>(PASSWORD_LEN))
        return;
    if (!highstate.registration.challenge_renewed) {
        highstate.registration.challenge_seq = seq;
        highstate.registration.challenge = seed;
    }
    // Kept for a challenge that replaces this one (an open asked again).
    myutil_copy_text(highstate.registration.password, password);
    highstate_answer_challenge();
}

void highstate_answer_challenge()
{
    uint8_t payload[PASSWORD_REPLY_LEN];
    int n =
        msg_pack_password_reply(payload, sizeof payload, highstate.registration.challenge_seq,
                                highstate.registration.password, highstate.registration.challenge);
    // An answer already given may now be refused: it answered another challenge.
    if (highstate.registration.password_given)
        highstate.registration.stale_answer = 1;
    highstate.registration.password_given = 1;
    uint32_t serial = ++highstate.serial;
    // The router's acceptance may be lost after it took the password; it then
    // asks for none any more, so the open is asked again instead.
    int result = highstate_send_request(highstate.target_addr, PASSWORD_REPLY, payload, n, 0);
    if (result < 0)
        open_send_failed(serial, HIGHSTATE_PASSWORD_ASKED);
}

bool highstate_new_challenge(uint16_t seed, uint16_t seq)
{
    HighstateRegistration& r = highstate.registration;
    int kept = std::min(r.seen_count, HIGHSTATE_CHALLENGES_KEPT);
    for (int i = 0; i < kept; ++i) {
        if (r.seen[i] == seed && r.seen_seq[i] == seq)
            return false;
    }
    int slot = r.seen_count++ % HIGHSTATE_CHALLENGES_KEPT;
    r.seen[slot] = seed;
    r.seen_seq[slot] = seq;
    return true;
}

namespace {

bool open_and_accepted()
{
    return highstate.state == HIGHSTATE_CONNECTED || highstate.state == HIGHSTATE_REQUEST_PENDING;
}

// What is owed goes once no other acknowledged message holds the layer. The
// request that awaits its reply meanwhile is asked again as its kind says,
// and answered once the router has taken the password again.
void send_owed()
{
    HighstateRegistration& r = highstate.registration;
    r.owed_timer = HIGHSTATE_NO_TIMER;
    if (!open_and_accepted() || r.owed == 0)
        return;
    if (lowstate_awaiting_ack()) {
        r.owed_timer = udp_start_fine_timer(send_owed, 0);
        return;
    }
    uint16_t code = r.owed;
    r.owed = 0;
    if (code == OPEN_REQUEST) {
        lowstate_send(highstate.router_addr, OPEN_REQUEST, nullptr, 0, 1, nullptr);
        return;
    }
    uint8_t payload[PASSWORD_REPLY_LEN];
    int n =
        msg_pack_password_reply(payload, sizeof payload, r.challenge_seq, r.password, r.challenge);
    lowstate_send(highstate.router_addr, PASSWORD_REPLY, payload, n, 1, nullptr);
}

void owe(uint16_t code)
{
    // A challenge met while the open is still owed was made before the
    // refusal that owes it: the open asked again makes the one to answer.
    if (highstate.registration.owed != OPEN_REQUEST)
        highstate.registration.owed = code;
    if (highstate.registration.owed_timer == HIGHSTATE_NO_TIMER)
        send_owed();
}

}  // namespace

bool highstate_challenge_after_acceptance(uint32_t sender, uint16_t seq, const uint8_t* data,
                                          int length)
{
    HighstateRegistration& r = highstate.registration;
    if (!open_and_accepted() || sender != highstate.router_addr || !r.password_given)
        return false;
    OpenReply reply{};
    if (!msg_parse_password_request(data, length, seq, &reply) ||
        !highstate_new_challenge(reply.seed, reply.seq))
        return false;
    // An open that came to the router after it had accepted (a copy the
    // network made, or the open asked again while its acceptance was on the
    // way) began the registration anew: the router takes no request until
    // this challenge is answered, with the password given.
    r.challenge = reply.seed;
    r.challenge_seq = reply.seq;
    owe(PASSWORD_REPLY);
    return true;
}

bool highstate_refusal_after_acceptance(uint32_t sender, const uint8_t* data, int length)
{
    HighstateRegistration& r = highstate.registration;
    OpenReply reply{};
    if (!open_and_accepted() || sender != highstate.router_addr || !r.password_given ||
        !msg_parse_open_refused(data, length, &reply) || reply.reason != STATUS_WRONG_PASSWORD ||
        r.reopens >= HIGHSTATE_REOPENS)
        return false;
    // The router refused an answer to a challenge it had replaced (a copy of
    // the open came after its acceptance, then a copy of the answer to the
    // challenge before): it holds no registration any more. Or the refusal
    // is a copy of one from before the acceptance. Either way, the open asked
    // again costs a challenge, answered at once, and makes sure.
    ++r.reopens;
    owe(OPEN_REQUEST);
    return true;
}

int highstate_close_router()
{
    if (highstate.state != HIGHSTATE_CONNECTED)
        return 0;
    uint32_t router = highstate.router_addr;
    ++highstate.serial;
    highstate_drop_operation();
    lowstate_set_connect_state(0, 1, 0);
    return highstate_send_close(router, 0);
}

namespace {

// The program is about to stop: the close goes out now, and the call
// returns as soon as the router says it is free, or the close's second is
// over.
int abandon_with_close(uint32_t router)
{
    int result = highstate_send_close(router, 0);
    highstate_flush_closes(router, 1);
    return result;
}

}  // namespace

int highstate_abandon_router()
{
    uint32_t router = 0;
    switch (highstate.state) {
    case HIGHSTATE_IDLE:
        // A close still owed goes out before the program stops.
        highstate_flush_closes(0, 1);
        return 0;
    case HIGHSTATE_CONNECTED: {
        router = highstate.router_addr;
        int result = highstate_close_router();
        highstate_flush_closes(router, 1);
        return result;
    }
    case HIGHSTATE_OPENING:
    case HIGHSTATE_PASSWORD_ASKED:
    case HIGHSTATE_FW_REQUESTED:
    case HIGHSTATE_FW_SENDING:
    case HIGHSTATE_FW_RESTARTING:
        // The router being opened, or the address the image is loaded under.
        router = highstate.target_addr;
        break;
    default:
        router = highstate.router_addr;
        break;
    }
    ++highstate.serial;
    highstate_drop_operation();
    lowstate_set_connect_state(0, 1, 0);
    if (router == 0)
        return 0;
    return abandon_with_close(router);
}

int highstate_recv_announce(uint32_t sender, uint16_t, const uint8_t* data, int length)
{
    ScanAnswer answer{};
    if (!msg_parse_scan_reply(data, length, &answer))
        return STATUS_PROTOCOL_VIOLATION;
    switch (highstate.state) {
    case HIGHSTATE_IDLE:
        if (listed_asking()) {
            if (sender == listed.address)
                listed_answer(answer);
            return 0;
        }
        if (highstate.next.scan != nullptr)
            highstate.next.scan(&answer);
        return 0;
    case HIGHSTATE_FW_RESTARTING:
        if (answer.router_ip != highstate.target_addr)
            return 0;
        highstate_stop_timer(&highstate.op_timer);
        highstate_stop_timer(&highstate.rescan_timer);
        break;
    case HIGHSTATE_RESETTING:
        if (answer.router_ip != 0 ||
            std::memcmp(answer.hw, highstate.reset_hwaddr, sizeof answer.hw) != 0) {
            return 0;
        }
        highstate_stop_timer(&highstate.op_timer);
        highstate_stop_timer(&highstate.rescan_timer);
        break;
    default:
        return 0;
    }
    highstate.state = HIGHSTATE_IDLE;
    ScanCallback fn = highstate.next.announce;
    highstate_clear_next();
    if (fn != nullptr)
        fn(&answer);
    return 0;
}

int highstate_recv_router_state(uint32_t sender, uint16_t, const uint8_t* data, int length)
{
    if (highstate.next.states == nullptr)
        return 0;
    RouterState state{};
    if (!msg_parse_state_reply(sender, data, length, &state))
        return STATUS_PROTOCOL_VIOLATION;
    highstate.next.states(&state);
    return 0;
}

int highstate_recv_password_request(uint32_t, uint16_t seq, const uint8_t* data, int length)
{
    OpenReply reply{};
    if (!msg_parse_password_request(data, length, seq, &reply))
        return STATUS_PROTOCOL_VIOLATION;
    highstate.registration.open_counter = highstate.exchange.counter;
    highstate_reply_arrived();
    // Each arrival of the open made a challenge; the one the router holds
    // may come after this one (and a copy of a refusal after an open asked
    // again: it holds until the next open is answered).
    highstate.registration.open_twice = highstate.link.answered_reach != HighstateReach::ONCE;
    highstate.state = HIGHSTATE_PASSWORD_ASKED;
    highstate.registration.challenge = reply.seed;
    highstate.registration.challenge_seq = reply.seq;
    highstate.registration.challenge_renewed = 0;
    highstate_new_challenge(reply.seed, reply.seq);
    // The open goes on: its callback also receives the answer to the password.
    if (highstate.next.open != nullptr)
        highstate.next.open(&reply);
    return 0;
}

int highstate_recv_open_reply(uint32_t sender, uint16_t, const uint8_t* data, int length)
{
    OpenReply reply{};
    if (!msg_parse_open_reply(data, length, &reply))
        return STATUS_PROTOCOL_VIOLATION;
    highstate_reply_arrived();
    // The doubt about an answer to a replaced challenge ends with the
    // registration; kept, it would keep every later reply from timing the
    // router, and each lost one would be awaited for the longest time.
    highstate.registration.stale_answer = 0;
    lowstate_set_connect_state(1, 0, sender);
    highstate.router_addr = sender;
    highstate.state = HIGHSTATE_CONNECTED;
    OpenCallback fn = highstate.next.open;
    highstate_clear_next();
    if (fn != nullptr)
        fn(&reply);
    return 0;
}

namespace {

// The open's own record, read when the refusal comes: an acknowledgement of
// its copy may have come after its challenge.
bool open_reached_twice()
{
    int open = highstate.registration.open_counter;
    return lowstate_sent_count(open) > 1 || lowstate_ack_count(open) > 1;
}

}  // namespace

int highstate_recv_open_refused(uint32_t, uint16_t, const uint8_t* data, int length)
{
    OpenReply reply{};
    if (!msg_parse_open_refused(data, length, &reply))
        return STATUS_PROTOCOL_VIOLATION;
    // A refusal of the password may answer a challenge the router had
    // replaced, or a copy of an answer it had taken: the password given is
    // tried once more against a new challenge before it counts as wrong.
    // More than one challenge came, or may still come (the open reached the
    // router twice): on a network that reorders, the last to arrive need not
    // be the router's. The refusal is final only when no later challenge can
    // still be answered.
    bool may_be_stale = highstate.registration.stale_answer ||
                        highstate.registration.challenge_renewed ||
                        highstate.registration.open_twice || highstate_request_reached_twice() ||
                        open_reached_twice();
    if (highstate.state == HIGHSTATE_PASSWORD_ASKED && highstate.registration.password_given &&
        reply.reason == STATUS_WRONG_PASSWORD && may_be_stale &&
        highstate.registration.reopens < HIGHSTATE_REOPENS) {
        ++highstate.registration.reopens;
        highstate_reply_arrived();
        highstate.registration.stale_answer = 0;
        uint32_t serial = ++highstate.serial;
        if (highstate_send_request(highstate.target_addr, OPEN_REQUEST, nullptr, 0, 0) < 0)
            open_send_failed(serial, HIGHSTATE_PASSWORD_ASKED);
        return 0;
    }
    highstate_reply_arrived();
    highstate.state = HIGHSTATE_IDLE;
    highstate.target_addr = 0;
    OpenCallback fn = highstate.next.open;
    highstate_clear_next();
    if (fn != nullptr)
        fn(&reply);
    return 0;
}
