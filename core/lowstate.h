// Acknowledged datagram layer: frames every message with a 4-byte header,
// numbers the ones that must be acknowledged, acknowledges every numbered
// message it receives, retransmits an unacknowledged message and gives up
// when none has come, drops stale duplicates from the connected
// router and reports transport failures through an error callback.
//
// When a message is repeated and when it is given up: doc/transport.md (the
// rules every exchange keeps); the time-out is lowstate_rtt.h's.
//
// At most one acknowledged message is outstanding at any time. Error codes
// (records.h): LOWSTATE_UNEXPECTED_REQUEST 8777, LOWSTATE_NO_ACK 8888,
// LOWSTATE_BUSY 8999, or the errno of a failed send.
#pragma once

#include <cstdint>

#include "lowstate_rtt.h"
#include "records.h"
#include "udp.h"

// Datagram layout, all fields big-endian.
constexpr int LOWSTATE_OFF_CODE = 0;     // u16 message code
constexpr int LOWSTATE_OFF_SEQ = 2;      // u16 sequence number, 0: no acknowledgement wanted
constexpr int LOWSTATE_OFF_PAYLOAD = 4;  // payload, may be empty
constexpr int LOWSTATE_HEADER = 4;       // bytes before the payload

// Acknowledgement: code 0xFF00, sequence 0, payload the acknowledged number.
constexpr uint16_t LOWSTATE_ACK_CODE = 0xFF00;
constexpr uint16_t LOWSTATE_ACK_CLASS = 0xFF00;  // any code of this high byte acknowledges
constexpr int LOWSTATE_ACK_LENGTH = 6;           // bytes of a whole acknowledgement

// Retransmission time-out of the acknowledged layer. Before the router's
// first acknowledgement a second comes well after any healthy router's
// answer; the floor leaves a router acknowledging at once (measured as 0)
// room for a busy moment, and the margin gives a steady router as much
// above its own time. The back-off grows until the acknowledgements come,
// however late a router sends them, up to the give-up time (RFC 6298 allows
// a ceiling of 60 s or more): a ceiling below a router's time would repeat
// every message before its acknowledgement could come, and never learn it.
constexpr int32_t LOWSTATE_GIVE_UP_MS = 12000;  // repeats at least this long before the give-up
constexpr RttLimits LOWSTATE_RTO = {
    1000,                 // initial_ms
    250,                  // floor_ms
    LOWSTATE_GIVE_UP_MS,  // ceiling_ms
    250,                  // margin_ms
};
// How late a copy of a datagram may come and still be known for one: the
// engine's copy bound. An acknowledgement later than this after its
// message last went out is beyond it, and changes nothing.
constexpr int32_t LOWSTATE_COPY_BOUND_MS = 8000;
constexpr int LOWSTATE_TRIES = 7;  // transmissions of a message at least, before LOWSTATE_NO_ACK
constexpr int LOWSTATE_LOG = 16;   // recent acknowledged messages whose acknowledgements are known

// A delivered datagram, or the acknowledgement of an acknowledged send.
// `data` is null when `length` is 0; it lives in the endpoint's receive
// buffer, so a callback copies what it keeps.
typedef void (*LowstateReceiveCallback)(uint32_t sender, uint16_t code, uint16_t sequence,
                                        const uint8_t* data, int length);
typedef LowstateReceiveCallback LowstateAckCallback;

// Opens the endpoint on `port` with lowstate_receive and resets the layer:
// idle, not connected, no retransmission timer, the numbering at a random
// start (the first number differs from run to run). 0 on success,
// else the nonzero result of udp_open (nothing else is done then).
int lowstate_init(uint16_t port, LowstateReceiveCallback receive, ErrorCallback error);

// Sends `code` with `length` bytes of `data` (null when length is 0) to
// `address`. With want_ack nonzero the message is numbered and awaited, and
// `ack` (may be null) is called when its acknowledgement arrives. Result of
// an acknowledged send: the send counter, 1 to 65535 (the sequence
// number), or -1 after the error callback has run: LOWSTATE_BUSY when one
// is outstanding or no timer slot is free (nothing is sent then), else the
// errno of the failed send. A plain send never disturbs an outstanding
// message; it returns 0, or -1 after reporting its errno.
int lowstate_send(uint32_t address, uint16_t code, const void* data, int length, int want_ack,
                  LowstateAckCallback ack);

// connected nonzero: connects the layer to `router` (the duplicate filter and
// LOWSTATE_UNEXPECTED_REQUEST apply to it; when keep_filter is 0 and router
// is nonzero, datagrams from anyone else are dropped). connected 0: drops the
// connection: idle, retransmission timer stopped, source filter
// cleared when router is 0.
void lowstate_set_connect_state(int connected, int keep_filter, uint32_t router);

// The layer above has accepted the answer to the awaited message from that
// message's destination, although the acknowledgement has not come: the
// message evidently arrived, so it is neither repeated nor given up any
// more, and the layer is idle (a late acknowledgement is then ignored).
// `counter` is the result of the send that was answered; nothing happens
// unless that message is still awaited. The acknowledgement callback is not
// called: the answer supersedes it.
void lowstate_answered(int counter);

// Tells whether a numbered datagram of `code` from the connected router is
// the reply the layer above awaits to the message whose acknowledgement is
// awaited (nonzero: it is).
typedef int (*LowstateAnswerCheck)(uint32_t sender, uint16_t code);

// A router that numbers its replies sends the awaited reply as a numbered
// message of its own. When the acknowledgement of our message was lost, that
// reply arrives while the layer still awaits it and would be refused as
// LOWSTATE_UNEXPECTED_REQUEST; with a check set, a numbered datagram from the
// connected router that the check takes for the awaited reply, and whose
// number is newer than the last one delivered (a repeat of an earlier reply
// answers nothing), is delivered as if the layer were idle: duplicate filter
// and last number included. The layer above then ends the wait with
// lowstate_answered. Every other numbered datagram from the connected router
// still raises LOWSTATE_UNEXPECTED_REQUEST. lowstate_init clears the check.
void lowstate_set_answer_check(LowstateAnswerCheck check);

// Tells whether a numbered datagram comes from a router the layer above
// awaits while the layer talks to no router (nonzero: it does). Only such a
// datagram is acknowledged then; without a check, every one is. While the layer
// talks to a router (connected, or since its last numbered message to one),
// only that router is acknowledged.
typedef int (*LowstateAwaitedCheck)(uint32_t sender, uint16_t code, const uint8_t* data,
                                    int length);
void lowstate_set_awaited_check(LowstateAwaitedCheck check);

// 1 while an acknowledged message awaits its acknowledgement (a second
// acknowledged send now would be refused with LOWSTATE_BUSY), else 0.
int lowstate_awaiting_ack();

// How often the message numbered `counter` (a send's result), one of the
// last LOWSTATE_LOG, went out so far, and how many acknowledgements of it
// came (0 for any other). A router acknowledges every arrival and may answer
// each: an exchange judges its own request by these, never by whatever
// message went out last.
int lowstate_sent_count(int counter);
int lowstate_ack_count(int counter);

// The clock (fine ticks) of the last transmission of that message: no copy
// of it, nor an answer to one, comes later than the copy bound after it.
uint32_t lowstate_sent_at(int counter);

// How many acknowledgements of the last LOWSTATE_LOG messages came beyond
// one per transmission, within the copy bound, since the layer was
// initialised, and how many replies the layer above found that none of its
// requests explains (lowstate_note_doubled): the network brings datagrams
// twice.
int lowstate_doubled();
void lowstate_note_doubled();

// The longest time (fine ticks) seen between two acknowledgements of one
// transmission: how far apart the network delivers a datagram and its copy.
uint32_t lowstate_copy_lag();

// Sends the last acknowledged message again under its own number, as an
// acknowledged send awaiting its acknowledgement anew: a router tells it
// from a new request by that number. `counter` is the result of the send
// that is repeated. Result as lowstate_send: the counter, or -1 after the
// error callback (LOWSTATE_BUSY while a message awaits its acknowledgement);
// 0 and nothing sent when `counter` is not the last message's.
int lowstate_resend(int counter, LowstateAckCallback ack);

// The acknowledgement estimate of the router the last message went to.
const RttEstimate& lowstate_rtt();
