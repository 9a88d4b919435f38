// The protocol engine's internals, shared by its operation modules (discovery,
// table transfer, accounting walk, router administration, firmware
// download). Not for the front ends: they use highstate.h.
//
// One context record, `highstate`, holds the one operation that runs. What
// the operation waits for is a typed continuation: one slot per kind of
// awaited message or event, at most one of them set. A reply is handed only
// to the slot of its own kind, so no callback ever receives another
// operation's record. Rules every operation keeps:
//   - set the continuation with highstate_clear_next() followed by the one
//     slot, then send;
//   - to finish, take the callback into a local, clear its slot, then call
//     it: the callback may start the next operation at once;
//   - a request that awaits a reply goes out through highstate_send_request,
//     and the handler that accepts the reply calls highstate_reply_arrived;
//     how an exchange is asked again, bounded and told from a copy is the
//     model in doc/transport.md (the table of request kinds and the rules
//     every exchange keeps);
//   - every timer slot the engine holds is stopped when its operation ends,
//     whichever way, so an old timer never acts on a later operation; the
//     one timer not held, the accounting walk's wait for late copies of its
//     last reply, keeps the serial of its walk and does nothing once the
//     serial moved on or the walk was dropped.
#pragma once

#include <cstdint>

#include "list.h"
#include "lowstate.h"
#include "lowstate_rtt.h"
#include "records.h"
#include "udp.h"

constexpr int HIGHSTATE_REPLY_TICKS = 30;  // wait for a reply after its acknowledgement
// The copy bound: how late a copy of a reply (the network's, or a router's
// answer to a repeat) may come and still be known for one.
constexpr int HIGHSTATE_COPY_BOUND_MS = LOWSTATE_COPY_BOUND_MS;
constexpr int HIGHSTATE_EXCHANGE_TICKS = 120;  // any exchange's deadline before its first
                                               // acknowledgement (the acknowledged layer's
                                               // seven tries end well before)
constexpr int HIGHSTATE_READ_RETRIES = 8;      // re-asks of one entry the router answers wrongly
constexpr int HIGHSTATE_REASK_TICKS = 1;  // the firmware request: broadcast again every 2nd tick
constexpr int HIGHSTATE_REASKS = 6;       // a request is asked again at most this often, within
                                          // HIGHSTATE_REPLY_TICKS
constexpr int HIGHSTATE_CHALLENGES_KEPT = 8;  // challenges of one registration told apart
constexpr int HIGHSTATE_REOPENS = 8;          // opens asked again after refusals that may answer a
                                              // challenge the router had replaced
constexpr int HIGHSTATE_CLOSE_GAP_MS = 250;   // from a close request to the open asked after it
constexpr int HIGHSTATE_CLOSE_MS = 1000;      // a close is confirmed within this, or given up
constexpr int HIGHSTATE_CLOSE_ASK_MS = 250;   // an unanswered round of the close goes again
constexpr int HIGHSTATE_REQUEST_MAX = 160;    // payload bytes of a request kept for asking again
constexpr int HIGHSTATE_EARLY_MAX = 64;  // payload bytes of a reply kept until its acknowledgement
constexpr int HIGHSTATE_REPLACED_MAX = 3;   // other early replies it replaced, kept for a look
constexpr int HIGHSTATE_SCAN_TICKS = 3;     // scan: requests at once, on ticks 2 and 3, end on 4
constexpr int HIGHSTATE_QUERY_TICKS = 2;    // state query: at once and on tick 2, end on 3
constexpr int HIGHSTATE_RESCAN_TICKS = 3;   // reset, restart: a scan every 4th tick
constexpr int HIGHSTATE_RESET_TICKS = 120;  // reset: error 14 on the 121st tick
constexpr int HIGHSTATE_NO_TIMER = -1;      // a timer slot that holds nothing of ours

// How a request is asked again when its reply is overdue for this router
// (its reply time-out, HIGHSTATE_REPLY_RTO, doubled on every ask), and what
// follows once its row's plain asks were acknowledged and not answered: the
// column "asked again" of the table of request kinds in doc/transport.md.
enum HighstateRepeat {
    HIGHSTATE_ASK_AGAIN = 1,    // the same payload under a new number
    HIGHSTATE_ASK_SAME = 2,     // the very datagram under its own number
    HIGHSTATE_ASK_BY_OPEN = 3,  // the open asked again (the password's answer)
};
enum class HighstateThen : int32_t {
    SAME,          // asked on as before
    READ_BETWEEN,  // a new request, after an entry read
    CLOSE_BEFORE,  // a new request, after a close request (the open)
};

// How a reply is told from a copy of an earlier one: the column "its reply
// is known by" of the table of request kinds in doc/transport.md.
enum class HighstateKnownBy : int32_t {
    STATE,    // the engine's state (the open and the password's answer)
    ENTRY,    // the table and index it names
    SLOT,     // the slot it names, once the router named two slots
    NOTHING,  // nothing: taken only when no copy of an earlier request of its kind can come
};

// One row of the table of request kinds, the data the engine looks
// requests and replies up in, with the request's whole ladder of asks.
struct HighstateKind {
    uint16_t request;
    uint16_t reply;  // the reply that answers it
    HighstateKnownBy known_by;
    HighstateRepeat asked_again;
    int32_t plain_asks;  // asks so acknowledged and not answered before ...
    HighstateThen then;  // ... it is asked thus
    // What ends an exchange whose request the router acknowledged and that
    // ends without its reply: 0 the failure's own code (the request changes
    // nothing), else the change's unknown outcome (records.h).
    int32_t unanswered;
};

// The router's reply time after its acknowledgement, estimated for each
// kind apart (the rows of the table of kinds, and all others) as the
// acknowledged layer estimates acknowledgements: initial, floor, ceiling and
// margin (a repeat may be handled again), ms.
constexpr int HIGHSTATE_REPLY_KINDS = 8;
constexpr RttLimits HIGHSTATE_REPLY_RTO = {3000, 1000, 8000, 500};

// Continuations of the awaited replies.
// GET_ENTRY_REPLY: the table it names and a new record, the receiver's
typedef void (*HighstateEntryFn)(uint8_t table, void* record);
typedef void (*HighstateStepFn)(uint8_t table);  // PUT_ENTRY_REPLY with status 0
typedef void (*HighstateCountersFn)(const AccountingCounters* counters);  // GET_ACCOUNTING_REPLY
typedef void (*HighstateAddressFn)(uint32_t address);  // FW_DOWNLOAD_REPLY: the chunks' address

// What the running operation waits for; at most one slot is set.
struct HighstateNext {
    ScanCallback scan;             // a scan's callback, until its end marker
    RouterStateCallback states;    // a router-state query's callback, until its end marker
    OpenCallback open;             // the open's callback, while opening (states 1 and 2)
    ScanCallback announce;         // the announcement that ends a reset (8) or a download (7)
    HighstateAddressFn fw_reply;   // the chunk sender, awaiting FW_DOWNLOAD_REPLY (5)
    HighstateEntryFn entry;        // the table read's step (state 4, awaiting GET_ENTRY_REPLY)
    HighstateStepFn put;           // the table write's step (state 4, awaiting PUT_ENTRY_REPLY)
    HighstateCountersFn counters;  // the accounting walk's step (state 4)
    DoneCallback status;           // settings or password change (state 4), called with 0
};

// The chained read and write of all three tables: the lists already read
// are held until the last one is in; the caller's lists of a write are
// borrowed until the chain ends.
struct HighstateChain {
    int32_t n_routes;  // read: the counts the open reply gave of the tables still to read
    int32_t n_filters;
    ListObject* lines;  // read: the lists already in
    ListObject* routes;
    TablesCallback tables_fn;  // read: the caller's completion
    ListObject* routes_new;    // write: the tables still to write ...
    ListObject* routes_copy;
    ListObject* filters_new;
    ListObject* filters_copy;
    CountCallback count_fn;  // write: the caller's completion
    int32_t total;           // write: messages sent so far
};

// Completion callbacks of multi-step operations.
struct HighstateDone {
    ListCallback list;      // a table read, the accounting walk
    CountCallback count;    // a table write
    ScanCallback announce;  // a firmware download, while its chunks are sent
};

// A reply that came before its request's acknowledgement, kept for a look.
struct HighstateHeldReply {
    uint16_t code;
    int32_t length;
    uint8_t data[HIGHSTATE_EARLY_MAX];
};

// Where the exchange stands; the transitions are in doc/transport.md.
enum class HighstatePhase : int32_t {
    NONE,   // nothing awaits a reply (answered: the link keeps what the operation reads)
    HELD,   // the request waits for the quiet time to end before it goes out
    SENT,   // its last transmission awaits the acknowledgement
    ACKED,  // its last transmission was acknowledged: the reply is awaited
};

// How often the router may have handled a request.
enum class HighstateReach : int32_t {
    ONCE,
    MAYBE_TWICE,  // asked, sent or acknowledged more than once: each arrival may draw a reply
    AFTER_REPLY,  // it went out again after its reply came (taken at the acknowledgement): a
                  // router that handled the repeat too is told from one that only
                  // acknowledged it by nothing but a later reply
    TWICE,        // sent under a new number after the router had it: a router that tells a
                  // repeat by its number handled it again
};

// One request that awaits its reply, from its send to its answer or its end.
// An empty record (phase NONE, no timer) awaits nothing: ending the exchange
// is stopping its timers and assigning an empty one.
struct HighstateExchange {
    HighstatePhase phase;
    uint32_t addr;  // the request, as it is sent again
    uint16_t code;
    int32_t length;
    uint8_t data[HIGHSTATE_REQUEST_MAX];
    uint32_t key;                 // table and index the request names (entries), else 0
    const HighstateKind* ladder;  // its row: how it is asked again (null: never)
    int32_t counter;     // the acknowledged layer's number of its last transmission (0: none)
    int32_t asks;        // how often it was sent (0: not repeatable)
    int32_t acked_once;  // flag: the router acknowledged it (its reply's wait runs)
    uint32_t acked_at;   // the clock (fine ticks) of the last acknowledgement
    int32_t between;     // the number of the entry read sent between two asks (0: none)
    HighstateReach reach;
    int32_t early_sent;        // the request had gone out this often when ...
    HighstateHeldReply early;  // ... this reply came before the acknowledgement (code 0: none)
    int32_t reply_timer = HIGHSTATE_NO_TIMER;  // the exchange's deadline
    int32_t reask_timer = HIGHSTATE_NO_TIMER;  // fine: the wait after which it is asked again
    int32_t quiet_timer = HIGHSTATE_NO_TIMER;  // fine: sends it once the quiet time is over
};

// The registration with the router being opened.
struct HighstateRegistration {
    uint16_t challenge;  // the password request answered (a repeated open renews it)
    uint16_t challenge_seq;
    int32_t challenge_renewed;        // flag: a later password request replaced the one the
                                      // caller saw
    char password[PASSWORD_LEN + 1];  // the password given at the prompt, for a new challenge
    int32_t password_given;           // flag: the password was sent (the router may hold us)
    int32_t stale_answer;  // flag: a password reply went out that the router may refuse (an old
                           // challenge, or a copy of an answer it took)
    int32_t open_twice;    // flag: the open answered may have reached the router more than
                           // once, each arrival making a challenge of its own
    int32_t reopens;       // opens asked again after such a refusal
    int32_t open_counter;  // the layer's number of the open the challenge answered, by which
                           // its record tells later whether it reached the router twice
    uint16_t seen[HIGHSTATE_CHALLENGES_KEPT];      // the challenges (and their numbers) this
    uint16_t seen_seq[HIGHSTATE_CHALLENGES_KEPT];  // registration met, to know their copies
    int32_t seen_count;
    uint16_t owed;  // after the acceptance: the open or the answer owed to the router, which
                    // waits for the layer (0: none)
    int32_t owed_timer = HIGHSTATE_NO_TIMER;  // fine timer of that wait
};

// What the engine learned of the router it opens and of the way to it, from
// the open on.
struct HighstateLink {
    RttEstimate reply_rtt[HIGHSTATE_REPLY_KINDS];  // the router's reply times, by request kind
    uint32_t quiet_until;    // the end of the quiet time (fine ticks): highstate_quiet_left
    int32_t put_echo;        // the router names the slot in its put replies: 1 yes (seen for two
                             // slots), -1 no, 0 not known yet
    uint32_t put_echo_key;   // the slot the first put reply naming its own slot named
    uint16_t answered_code;  // the request answered last ...
    HighstateReach answered_reach;  // ... and how often the router may have handled it
    // Early replies unlike the one held that they replaced, of the request
    // awaited or answered last: it may have been handled more than once (the
    // router's other replies). The next request forgets them.
    int32_t replaced_count;
    HighstateHeldReply replaced[HIGHSTATE_REPLACED_MAX];
    HighstateHeldReply last_reply;  // the last reply of the open router taken (its first bytes)
    // Called with every reply of the router dropped as a copy (null: none
    // watches): the read and reset compares copies of its replies.
    void (*copy_watch)(uint16_t code, const uint8_t* data, int length);
};

// The position of a table walk (read or write) or of the accounting walk.
struct HighstateWalk {
    int32_t count;         // entries to read; index in flight; accounting position
    int32_t index;         // the entry (the slot) asked for next (low 16 bits on the wire)
    int32_t retries;       // wrong-index answers to the entry asked for now
    int32_t put_count;     // put and delete messages sent for the table being written
    int32_t deleting;      // flag: the table write is past the edited list, deleting
    ListObject* list_new;  // table write: edited list; accounting: the line targets
    ListObject* list_old;  // table write: the list as last read
    ListNode* cur_new;     // the walk's position in list_new
    ListNode* cur_old;     // ... in list_old
};

// The close under way: its rounds (the close request and the question which
// station holds the router) until the router names another or none.
struct HighstateClose {
    uint32_t router;  // 0: none under way
    uint16_t code;    // the error code it carries (0: none)
    uint32_t start;   // the clock (fine ticks) of the first round, less the time
                      // waited outside the host's loop (the program ends)
    int32_t next_ms;  // the next round is due, ms after the first
    int32_t timer = HIGHSTATE_NO_TIMER;
};

struct HighstateContext {
    int32_t state;            // HighstateState
    uint32_t broadcast_addr;  // where scans, state queries and firmware requests go
    uint32_t target_addr;     // the router being opened; the address a firmware image is for
    uint32_t router_addr;     // the open router (0: none)
    HighstateNext next;       // the awaited reply or event
    HighstateDone done;       // the multi-step operation's completion callback
    ErrorCallback error_fn;   // the program's main_error
    // The dispatcher, handed in by highstate_init: the engine core below the
    // operations hands it a reply it kept until its acknowledgement.
    LowstateReceiveCallback dispatch;
    uint8_t reset_hwaddr[6];                    // the router being reset
    int32_t rescan_timer = HIGHSTATE_NO_TIMER;  // the next scan for a router that is to come back
    int32_t window_timer = HIGHSTATE_NO_TIMER;  // the scan's or query's next step
    int32_t window_left;   // scan or query: requests still to send after the next tick ...
    uint16_t window_code;  // ... of this code
    // The time-out of a reset or of a firmware download (they never run together).
    int32_t op_timer = HIGHSTATE_NO_TIMER;
    HighstateExchange exchange;  // the request that awaits its reply
    HighstateRegistration registration;
    HighstateLink link;
    HighstateWalk walk;
    uint32_t serial;                 // raised by every operation start (tells a stale report apart)
    LineMonitorCallback linemon_fn;  // set while the line monitor runs
    PercentCallback progress_fn;     // the firmware download's percentage callback
    HighstateChain chain;            // the chained read or write of all three tables
    HighstateClose close;            // the close under way (it outlives the registration)
};

extern HighstateContext highstate;

// The lists a table read is filling (null otherwise); the error paths and the
// close destroy them.
extern ListObject* line_list;
extern ListObject* route_list;
extern ListObject* filter_list;

// ------------------------------------------------------------ engine core

// The dispatcher: the acknowledged layer's receive callback. It and
// highstate_init stand above the operation modules, whose handlers it calls.
void highstate_receive(uint32_t sender, uint16_t code, uint16_t sequence, const uint8_t* data,
                       int length);

// The acknowledged layer's error callback (8777, 8888, 8999, errno).
void highstate_transport_error(int code);

// The error path of rejected messages and of time-outs (sender 0 with 13 or
// 14). A fault of the open router drops it with a CLOSE_REQUEST carrying the
// code; a fault of the router being opened abandons the open; both then call
// error_fn with the code. Other senders' faults are ignored.
void highstate_protocol_error(uint32_t sender, int code);

// Accepted from the open router at any time, without effect.
int highstate_recv_close(uint32_t sender, uint16_t seq, const uint8_t* data, int length);
int highstate_recv_isdn_close(uint32_t sender, uint16_t seq, const uint8_t* data, int length);

// Clears every continuation slot.
void highstate_clear_next();

// The row whose request (column &HighstateKind::request) or reply
// (&HighstateKind::reply) is `code`; null: none.
const HighstateKind* highstate_kind_of(uint16_t HighstateKind::*column, uint16_t code);

// Whether a reply of `kind` names its entry (or its slot, once the router
// was seen to name it): a copy of it is known whenever it comes.
bool highstate_reply_named(const HighstateKind* kind);

// Table and index of an entry request or reply, as highstate_send_request's
// key (0 for every other request).
uint32_t highstate_entry_key(uint8_t table, uint16_t index);

// Starts the exchange of a numbered request to `address` that awaits a
// reply (doc/transport.md): asked again as its kind's row says, the read and
// reset's own row with `changes` (its second arrival changes the router);
// `key` names its entry (highstate_entry_key). A request to the open
// router enters state 4 until its reply. Returns the acknowledged send's
// result (-1: failed, already reported), or 0 while it
// is held for the quiet time.
int highstate_send_request(uint32_t address, uint16_t code, const void* data, int length,
                           uint32_t key, bool changes = false);

// Keeps an unnumbered reply that came before the awaited request's
// acknowledgement, until it (doc/transport.md); a later one replaces it.
void highstate_hold_early_reply(uint16_t code, const uint8_t* data, int length);

// The dispatcher hands a reply of the open router to its operation: a copy
// of it is the same bytes.
void highstate_note_reply_taken(uint16_t code, const uint8_t* data, int length);

// Calls `fn` with each early reply of the request last sent that another,
// unlike it, replaced (none once the next request goes out).
void highstate_each_replaced_early_reply(void (*fn)(uint16_t code, const uint8_t* data,
                                                    int length));

// The model's facts and times (doc/transport.md): whether the network was
// seen to double (for the run); fine ticks left of the quiet time, the one
// deadline of every wait for copies, and its extension (never shortened);
// the learned quiet time of the network's copies (never above the copy
// bound); the copy bound; whether the awaited request may have reached the
// router twice (from its own record, never another message's).
int highstate_network_doubles();
int highstate_quiet_left();
void highstate_quiet_for(int fine);
int highstate_quiet_fine();
int highstate_copies_fine();
int highstate_request_reached_twice();

// The awaited reply came: its wait ends (a request to the open router
// leaves state 4, which highstate_send_request entered), and a request
// whose acknowledgement was lost on the way counts as acknowledged (the
// reply shows it arrived), so the operation's next request is not refused
// as busy.
void highstate_reply_arrived();

// Ends the running operation with `code` as a failure: of the open router
// (CLOSE_REQUEST with the code), of the router being opened, or, with no
// router at all, as a plain drop; error_fn gets the code in every case.
void highstate_fail(int code);

// Tells `router` that this station lets it go: CLOSE_REQUEST, carrying
// `code` when it is not 0, together with a scan request to that router. Its
// answer ends the close when it names another station or none; while it
// names this station, or none comes within HIGHSTATE_CLOSE_ASK_MS, both go
// again, until HIGHSTATE_CLOSE_MS after the first. 0, or -1 after the
// failed send was reported.
int highstate_send_close(uint32_t router, int code);

// A scan answer: when it comes from the router being closed, it ends the
// close or draws its next round (the dispatcher hands every one here).
void highstate_close_answer(uint32_t sender, const uint8_t* data, int length);

// Ends the close under way to `router` (0: to whichever router). Without
// keep_spacing at once (a new open of it follows: no close may come after
// it); with it the program waits, outside the host's loop, for the
// router's answer and each round at its time, and returns as soon as the
// router is known to be free or the close's time is over (the program is
// about to end).
void highstate_flush_closes(uint32_t router, int keep_spacing);

// A new engine owes no close request of an earlier one; from the first
// call on, the program's end sends what is owed.
void highstate_forget_closes();

// Back to idle without a router: state 0, addresses, continuations and the
// line monitor cleared, every timer of the engine stopped, the lists being
// read destroyed, the failed read chain's lists freed. The transport is left
// as it is.
void highstate_drop_operation();

// Forgets the registration and what was learned of the router and the way
// to it: a new open begins from nothing.
void highstate_new_registration();

// Stops a timer slot the engine holds and marks it free.
void highstate_stop_timer(int32_t* slot);

// ----------------------------------------------- discovery and registration

int highstate_recv_announce(uint32_t sender, uint16_t seq, const uint8_t* data, int length);
int highstate_recv_router_state(uint32_t sender, uint16_t seq, const uint8_t* data, int length);
int highstate_recv_password_request(uint32_t sender, uint16_t seq, const uint8_t* data, int length);

// Sends the password given at the prompt (highstate.password) in answer to
// the router's newest challenge; the open's callback gets the router's answer.
void highstate_answer_challenge();
// Whether a password request is of a challenge not met before in this
// registration; it is remembered.
bool highstate_new_challenge(uint16_t seed, uint16_t seq);
// A password request from the open router after its acceptance; true when
// it asks anew and is answered.
bool highstate_challenge_after_acceptance(uint32_t sender, uint16_t seq, const uint8_t* data,
                                          int length);
// A refusal from the open router after its acceptance; true when the open
// is asked again.
bool highstate_refusal_after_acceptance(uint32_t sender, const uint8_t* data, int length);
int highstate_recv_open_reply(uint32_t sender, uint16_t seq, const uint8_t* data, int length);
int highstate_recv_open_refused(uint32_t sender, uint16_t seq, const uint8_t* data, int length);

// ------------------------------------------------------------ table transfer

// One table each: a read hands `fn` a new list of what the router holds; a
// write sends what differs between `edited` and `old` and hands `fn` the
// number of messages sent.
void highstate_get_line_data(ListCallback fn, int n);
void highstate_get_route_data(ListCallback fn, int n);
void highstate_get_filter_data(ListCallback fn, int n);
void highstate_put_line_data(CountCallback fn, ListObject* edited, ListObject* old);
void highstate_put_route_data(CountCallback fn, ListObject* edited, ListObject* old);
void highstate_put_filter_data(CountCallback fn, ListObject* edited, ListObject* old);

// Frees what a table-read chain that failed halfway still holds.
void highstate_release_chain();

int highstate_recv_entry(uint32_t sender, uint16_t seq, const uint8_t* data, int length);
int highstate_recv_put_reply(uint32_t sender, uint16_t seq, const uint8_t* data, int length);

// ------------------------------------------------------ router administration

int highstate_recv_password_reply(uint32_t sender, uint16_t seq, const uint8_t* data, int length);
int highstate_recv_router_data_reply(uint32_t sender, uint16_t seq, const uint8_t* data,
                                     int length);
int highstate_recv_accounting(uint32_t sender, uint16_t seq, const uint8_t* data, int length);
int highstate_recv_linemon(uint32_t sender, uint16_t seq, const uint8_t* data, int length);

// --------------------------------------------------------- firmware download
// How the firmware module uses the context:
//   - state 5 (HIGHSTATE_FW_REQUESTED): target_addr = the address the router is
//     to use; next.fw_reply = its chunk sender; done.announce = the caller's
//     done callback; progress_fn; op_timer = the request's time-out. The
//     engine's FW_DOWNLOAD_REPLY handler (highstate_recv_fw_reply) stops
//     op_timer, moves to state 6, clears the slot and calls the chunk sender
//     with the address the reply carries.
//   - state 6: the chunks chain through lowstate_send acknowledgement
//     callbacks; a lost chunk ends through the transport (8888).
//   - state 7: next.announce = the done callback (taken from done.announce),
//     target_addr = the address that acknowledged the last chunk, op_timer =
//     the restart time-out, rescan_timer = the next scan (every fourth tick,
//     as the reset does, in case the router's one announcement is lost). The
//     first announcement or scan answer under target_addr makes the engine
//     stop both timers, go idle, clear the slot and call it.
//   - the time-outs do nothing unless the state is still theirs, clear
//     op_timer when they fire, and end through
//     highstate_protocol_error(0, STATUS_FIRMWARE_FAILED).
// Every error path and highstate_drop_operation stop op_timer and rescan_timer.

// Downloads an already patched image; returns 0.
struct FirmwareImage;
int highstate_firmware_download(ScanCallback done, FirmwareImage* image, const uint8_t* hwaddr,
                                uint32_t address, PercentCallback progress);

int highstate_recv_fw_reply(uint32_t sender, uint16_t seq, const uint8_t* data, int length);

void highstate_restart_scan();  // one scan while waiting for the restarted router
