// Router settings, password change, line monitor, connections by hand and
// the reset of the open router.
#include <cstring>
#include <random>

#include "engine.h"
#include "highstate.h"
#include "lowstate.h"
#include "messages.h"
#include "myutil.h"
#include "udp.h"

namespace {

// The password change being made, kept for the check of a refusal.
struct PasswordChange {
    char new_password[PASSWORD_LEN + 1];
    int exclusive;
    bool checking;  // the check is under way
};
PasswordChange change = {};

// A settings or password request: its reply ends the exchange.
void send_status_request(DoneCallback fn, uint16_t code, const uint8_t* payload, int n)
{
    ++highstate.serial;
    highstate_clear_next();
    highstate.next.status = fn;
    highstate_send_request(highstate.router_addr, code, payload, n, 0);
}

void send_password_change(DoneCallback fn, const char* current)
{
    // A generator of its own, seeded once: the process's generator belongs to
    // whoever else draws from it, and two changes within one second must not
    // share a seed.
    static std::mt19937 draw{std::random_device{}()};
    uint16_t seed = static_cast<uint16_t>(draw() & 0xFFFF);
    uint8_t payload[SET_PASSWORD_REQUEST_LEN];
    int n = msg_pack_set_password(payload, sizeof payload, seed, change.exclusive,
                                  change.new_password, current);
    // A second arrival carries the password the first one replaced, and a
    // router that handles it again refuses it: a refusal after more than one
    // arrival is checked.
    send_status_request(fn, SET_PASSWORD_REQUEST, payload, n);
}

// A password change the router may have had more than once: a router that
// handled it twice refuses the second arrival (the current password it
// carries was replaced by the first). Whether the first was taken is asked
// by proving the new password and setting it again, which changes nothing;
// the answer to that check is the answer to the change.
bool check_refused_change(uint16_t awaited, uint16_t status)
{
    bool twice = highstate_request_reached_twice();
    if (awaited != SET_PASSWORD_REPLY || status != STATUS_WRONG_PASSWORD || change.checking ||
        !twice)
        return false;
    change.checking = true;
    highstate_reply_arrived();
    send_password_change(highstate.next.status, change.new_password);
    return true;
}

// Settings and password replies: the router's status ends the exchange.
int status_reply(uint16_t awaited, const uint8_t* data, int length)
{
    uint16_t status = 0;
    if (!msg_parse_status_reply(data, length, &status))
        return STATUS_PROTOCOL_VIOLATION;
    if (check_refused_change(awaited, status))
        return 0;
    highstate_reply_arrived();
    DoneCallback fn = highstate.next.status;
    highstate_clear_next();
    if (status != STATUS_OK)
        return status;
    if (fn != nullptr)
        fn(STATUS_OK);
    return 0;
}

// The router being reset, and the scans made since its reset request.
uint32_t reset_router = 0;
int reset_scans = 0;

bool router_open()
{
    return highstate.state >= HIGHSTATE_CONNECTED && highstate.router_addr != 0;
}

}  // namespace

void highstate_put_router_data(DoneCallback fn, const RouterSettings* settings)
{
    if (settings == nullptr) {
        highstate_fail(STATUS_BAD_ENTRY);
        return;
    }
    uint8_t payload[PUT_ROUTER_DATA_REQUEST_LEN];
    int n = msg_pack_router_data(payload, sizeof payload, settings);
    send_status_request(fn, PUT_ROUTER_DATA_REQUEST, payload, n);
}

void highstate_set_password(DoneCallback fn, const char* new_password, const char* current,
                            int exclusive)
{
    change = PasswordChange{};
    myutil_copy_text(change.new_password, new_password != nullptr ? new_password : "");
    change.exclusive = exclusive;
    send_password_change(fn, current != nullptr ? current : "");
}

void highstate_start_linemon(LineMonitorCallback fn)
{
    if (!router_open())
        return;
    highstate.linemon_fn = fn;
    lowstate_send(highstate.router_addr, LINEMON_START_REQUEST, nullptr, 0, 1, nullptr);
}

void highstate_stop_linemon()
{
    if (!router_open())
        return;
    highstate.linemon_fn = nullptr;
    lowstate_send(highstate.router_addr, LINEMON_STOP_REQUEST, nullptr, 0, 1, nullptr);
}

void highstate_open_isdn(int position)
{
    if (highstate.router_addr == 0)
        return;
    uint8_t payload[ISDN_OPEN_REQUEST_LEN];
    int n = msg_pack_isdn_open(payload, sizeof payload, static_cast<uint16_t>(position));
    lowstate_send(highstate.router_addr, ISDN_OPEN_REQUEST, payload, n, 1, nullptr);
}

void highstate_close_isdn(int channel)
{
    if (highstate.router_addr == 0)
        return;
    uint8_t payload[ISDN_CLOSE_REQUEST_LEN];
    int n = msg_pack_isdn_close(payload, sizeof payload, static_cast<uint8_t>(channel));
    lowstate_send(highstate.router_addr, ISDN_CLOSE_REQUEST, payload, n, 1, nullptr);
}

namespace {

void reset_scan()
{
    highstate.rescan_timer = HIGHSTATE_NO_TIMER;
    if (highstate.state != HIGHSTATE_RESETTING)
        return;
    // The next scan is set before this one leaves: a failed send ends the
    // reset (and stops that timer) before anything here could run after it.
    highstate.rescan_timer = udp_start_timer(reset_scan, HIGHSTATE_RESCAN_TICKS);
    // The reset request is unnumbered: a router that has not come back
    // after a scan may never have had it. A second reset of a router that
    // has been reset already leaves it as it is.
    if (reset_scans++ > 0 &&
        lowstate_send(reset_router, RESET_REQUEST, nullptr, 0, 0, nullptr) < 0) {
        return;
    }
    lowstate_send(highstate.broadcast_addr, SCAN_REQUEST, nullptr, 0, 0, nullptr);
}

void reset_timeout()
{
    highstate.op_timer = HIGHSTATE_NO_TIMER;
    if (highstate.state != HIGHSTATE_RESETTING)
        return;
    highstate_stop_timer(&highstate.rescan_timer);
    highstate_protocol_error(0, STATUS_RESET_FAILED);
}

}  // namespace

int highstate_reset_router(ScanCallback fn, const uint8_t* hwaddr)
{
    if (highstate.state != HIGHSTATE_CONNECTED || hwaddr == nullptr)
        return 0;
    ++highstate.serial;
    highstate.state = HIGHSTATE_RESETTING;
    highstate_clear_next();
    highstate.next.announce = fn;
    std::memcpy(highstate.reset_hwaddr, hwaddr, sizeof highstate.reset_hwaddr);
    reset_router = highstate.router_addr;
    reset_scans = 0;
    if (lowstate_send(highstate.router_addr, RESET_REQUEST, nullptr, 0, 0, nullptr) < 0) {
        // The transport's error path has ended the reset and reported why;
        // its callback may already run the next operation, whose state and
        // retransmission this call must not touch any more. The reset was
        // started and its end reported, so the caller waits for nothing.
        return 1;
    }
    lowstate_set_connect_state(0, 1, 0);
    highstate_stop_timer(&highstate.rescan_timer);
    highstate_stop_timer(&highstate.op_timer);
    highstate.rescan_timer = udp_start_timer(reset_scan, HIGHSTATE_RESCAN_TICKS);
    highstate.op_timer = udp_start_timer(reset_timeout, HIGHSTATE_RESET_TICKS);
    return 1;
}

int highstate_recv_password_reply(uint32_t, uint16_t, const uint8_t* data, int length)
{
    return status_reply(SET_PASSWORD_REPLY, data, length);
}

int highstate_recv_router_data_reply(uint32_t, uint16_t, const uint8_t* data, int length)
{
    return status_reply(PUT_ROUTER_DATA_REPLY, data, length);
}

int highstate_recv_linemon(uint32_t, uint16_t, const uint8_t* data, int length)
{
    LineMonitorData report{};
    if (!msg_parse_linemon(data, length, &report))
        return STATUS_PROTOCOL_VIOLATION;
    if (highstate.linemon_fn != nullptr)
        highstate.linemon_fn(&report);
    return 0;
}
