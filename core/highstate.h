// The protocol engine: one operation at a time with one router, driven by the
// routers' datagrams and the 1-second tick.
//
// Every operation that awaits an answer sends its first request and returns
// at once; its result arrives later through the completion callback it was
// given, called from inside the host's socket or tick callback after the
// engine has reached the state it reports. A callback may start the next
// operation at once. A record handed to a callback belongs to the engine and
// is valid only during the call; lists handed over at the end of a read
// become the receiver's.
//
// Failures reach the program through the error callback given to
// highstate_init (the program's main_error), once per failure and after the
// engine is idle again. Codes: records.h (STATUS_*, LOWSTATE_*,
// HIGHSTATE_UNKNOWN_CODE), -1 for a failed send while a router is being
// opened, or a system error number of a failed send.
#pragma once

#include <cstdint>

#include "records.h"

struct ListObject;

// Engine states.
enum HighstateState : int32_t {
    HIGHSTATE_IDLE = 0,             // no router open, no exchange (scans and queries run here)
    HIGHSTATE_OPENING = 1,          // open request sent to the router being opened
    HIGHSTATE_PASSWORD_ASKED = 2,   // the router asked for the password
    HIGHSTATE_CONNECTED = 3,        // a router is open, nothing awaits its reply
    HIGHSTATE_REQUEST_PENDING = 4,  // a request awaits its reply
    HIGHSTATE_FW_REQUESTED = 5,     // firmware request broadcast, awaiting the router's reply
    HIGHSTATE_FW_SENDING = 6,       // image chunks are being sent
    HIGHSTATE_FW_RESTARTING = 7,    // start command sent, awaiting the router's announcement
    HIGHSTATE_RESETTING = 8,        // reset sent, awaiting the reset router's announcement
};

constexpr uint16_t HIGHSTATE_PORT = 1532;  // UDP port at both ends

// Opens the UDP endpoint on HIGHSTATE_PORT, creates the list class and puts
// the engine in idle. `broadcast` is where scans, state queries and firmware
// requests go. Returns 0, UDP_NO_OWN_ADDRESS when this host has no address,
// or the system error number of the socket set-up (then nothing else is done).
int highstate_init(ErrorCallback error_fn, uint32_t broadcast);

// The engine's current state (HighstateState).
int highstate_get_state();

// 1 while an acknowledged request awaits the router's acknowledgement, else
// 0. A front end that sends requests without a reply of their own (the line
// monitor's, the connections by hand) asks before each one: a second
// acknowledged request now would end the connection with LOWSTATE_BUSY.
int highstate_ack_awaited();

// ------------------------------------------------ discovery and registration

// Finds the routers: `fn` gets one ScanAnswer per answer, then, on the fourth
// tick, the end marker (status 1). Does nothing unless idle.
void highstate_scan_net(ScanCallback fn);

// Asks every router for its B-channels: `fn` gets one RouterState per answer,
// then, on the third tick, the end marker. Does nothing unless idle.
void highstate_get_router_states(RouterStateCallback fn);

// Opens the router at `address`; `fn` gets an OpenReply (accepted, password
// wanted, refused). Does nothing (returns 0) unless idle and `address` is
// neither 0 nor the broadcast address. Returns the acknowledged send's result:
// its sequence counter, or -1 when it failed.
int highstate_open_router(OpenCallback fn, uint32_t address);

// Opens a router chosen from a list of scanned routers: `hw` (6 bytes) is
// the hardware address the list showed for it. The address is asked once
// more first (a scan to it, at once and on the next two ticks), and the
// router is opened only when the unit chosen answers there; otherwise `fn`
// gets an OpenReply refused with reason HIGHSTATE_OTHER_UNIT whose text is
// the hardware address that answered ("" when none did), and nothing else
// is sent. A null `hw` opens as highstate_open_router does. Returns 0 (does
// nothing) unless idle with an address neither 0 nor the broadcast address,
// else 1 or the open's result.
int highstate_open_listed_router(OpenCallback fn, uint32_t address, const uint8_t* hw);

// Answers a password request: `seq` and `seed` are the OpenReply's, `password`
// the text typed (at most PASSWORD_LEN characters; a longer one is not sent).
// The answer goes to the open's callback; `fn` is not used. Does nothing
// unless the router asked for a password.
void highstate_send_password(OpenCallback fn, uint16_t seq, const char* password, uint16_t seed);

// Ends the registration with the open router. Does nothing (returns 0)
// unless a router is open and idle; returns the result of the send.
int highstate_close_router();

// Ends whatever the engine is doing with a router at once, for a program
// that must stop now: the operation is dropped without a report, the
// connection closed, and the router that was open, being opened, reset or
// loaded gets the close requests (also those an earlier close still owes),
// at their times: the call returns as soon as the last is out, within a
// second. Returns the result of the first send, or 0 when no router was
// concerned.
int highstate_abandon_router();

// ------------------------------------------------------------ table transfer
// These rely on the caller to start them only while a router is open and idle.

// Reads the open router's three tables (counts as the OpenReply gave them) and
// hands them to `fn` as three new lists that become the caller's.
void interface_load_config(int n_lines, int n_routes, int n_filters, TablesCallback fn);

// Writes to the open router what differs between each edited list and its old
// copy (lines first, then routes, then filters); `fn` gets the number of put
// and delete messages sent (0: nothing changed). A null route or filter list
// skips that table. The lists stay the caller's.
void interface_save_config(ListObject* lines, ListObject* lines_old, ListObject* routes,
                           ListObject* routes_old, ListObject* filters, ListObject* filters_old,
                           CountCallback fn);

// ------------------------------------------------------ router administration
// As above, these rely on the caller to start them only while a router is
// open and idle, except where a state is named.

// Fills the counters of every line target of `lines` (in list order), then
// calls `fn(lines)`. An empty or null list is handed back at once.
void highstate_get_accounting(ListCallback fn, ListObject* lines);

// As highstate_get_accounting, and the router resets each counter it reports.
// Each position is read plainly first: the counters only grow, so a reset
// reply below that read cannot be the first reset's (the router had the
// request twice and reset the counters twice); see highstate_counters_doubtful.
void highstate_get_acc_reset(ListCallback fn, ListObject* lines);

// After a read and reset has handed back its list, until the next accounting
// read: HIGHSTATE_COUNTERS_AT_LEAST when the router may have applied the
// reset at that 0-based position of the list twice (or its reply was
// lost): the line target then holds a lower bound of what the router
// cleared (its plain read, or a reset reply above it), to be shown as "at
// least" those values; else 0, and the values are exact.
//
// Every walk reads the names of the router's line targets again at its
// end: it asks by position, and a line target deleted or added meanwhile
// (from another program, or another station) moves every position from it
// on. From the first position whose line target is no longer the list's,
// the answer is HIGHSTATE_COUNTERS_MOVED: what the router reported there
// may be another line target's (before the change or after it), so the
// line target's counters are 0 and not to be shown as its own.
constexpr int HIGHSTATE_COUNTERS_AT_LEAST = 2;
constexpr int HIGHSTATE_COUNTERS_MOVED = 3;
int highstate_counters_doubtful(int position);

// After an accounting walk, until the next: 1 when it found the line-target
// table changed so that positions of the list moved
// (highstate_counters_doubtful gives HIGHSTATE_COUNTERS_MOVED for them).
int highstate_lines_changed();

// What a read and reset cleared at a position the change may have moved:
// the counters the router reported and cleared, and the line targets they
// may belong to, the list's at that position and the one the router holds
// there now (empty texts: none).
struct HighstateCleared {
    int32_t position;             // 0-based position of the reset request
    AccountingCounters counters;  // what the router reported there and cleared
    int32_t at_least;             // flag: the reset may have been made twice; a lower bound
    char listed_host[HOST_LEN + 1];
    char listed_phone[PHONE_LEN + 1];
    char now_host[HOST_LEN + 1];
    char now_phone[PHONE_LEN + 1];
};
// 1 (and `out` filled, when not null) when the last read and reset cleared
// counters at `position` that may belong to another line target than the
// list's; else 0.
int highstate_cleared_elsewhere(int position, HighstateCleared* out);

// During a read and reset and after it, until the next accounting read: 1
// when a reset request for the 0-based `position` was sent (or held to be
// sent), so that the router may have cleared those counters; else 0 (only
// the plain read went out, or nothing).
int highstate_reset_requested(int position);

// Sets the router password to `new_password` proving `current` (each at most
// PASSWORD_LEN characters are used); `exclusive` nonzero lets only this
// workstation configure the router. `fn(0)` on success. When the request may
// have reached the router twice and the router refuses it as carrying a
// wrong password (the first arrival replaced the one it proves), the engine
// checks by proving the new password: the change counts as made when that
// check is accepted.
void highstate_set_password(DoneCallback fn, const char* new_password, const char* current,
                            int exclusive);

// Sends the router's address, netmask, telephone number and permanent-
// connection type. `fn(0)` on success.
void highstate_put_router_data(DoneCallback fn, const RouterSettings* settings);

// From now on every line-monitor report goes to `fn`, until stopped. Both do
// nothing unless a router is open (state connected or above).
void highstate_start_linemon(LineMonitorCallback fn);
void highstate_stop_linemon();

// Asks the router to dial the line target at the 0-based `position` of its
// table. No answer is awaited.
void highstate_open_isdn(int position);

// Asks the router to hang up B-channel `channel` (0 or 1). No answer is awaited.
void highstate_close_isdn(int channel);

// Resets the open router to its unconfigured state; `fn` gets the ScanAnswer
// of its announcement afterwards. Returns 1 when started, 0 (nothing done)
// unless the state is connected.
int highstate_reset_router(ScanCallback fn, const uint8_t* hwaddr);

// -------------------------------------------------------- firmware download

// Loads the firmware image that `settings` name, patches the settings and the
// three tables into it (all three null: no tables) and downloads it into the
// router with hardware address `hwaddr` (6 bytes). With tables the open router
// is reset first. `done` gets the router's announcement under its new
// address; `progress` (may be null) the percentage sent. Returns 1 when
// started, 0 when the image cannot be loaded or patched, or cannot be started.
int interface_firmwaredownload(const uint8_t* hwaddr, const RouterSettings* settings,
                               ListObject* lines, ListObject* routes, ListObject* filters,
                               ScanCallback done, PercentCallback progress);
