// The engine's entry: initialisation, and the dispatcher that decides which
// datagram is awaited in which state and hands it to its operation. It
// stands above the operation modules, so the engine core below them never
// calls up into one of them.
#include <cstring>

#include "engine.h"
#include "highstate.h"
#include "list.h"
#include "lowstate.h"
#include "messages.h"

namespace {

typedef int (*Handler)(uint32_t sender, uint16_t seq, const uint8_t* data, int length);
typedef bool (*Guard)();

bool awaits_announce()
{
    return highstate.state == HIGHSTATE_IDLE || highstate.state == HIGHSTATE_FW_RESTARTING ||
           highstate.state == HIGHSTATE_RESETTING;
}
bool is_idle()
{
    return highstate.state == HIGHSTATE_IDLE;
}
bool is_opening()
{
    return highstate.state == HIGHSTATE_OPENING;
}
bool is_opening_or_asked()
{
    return highstate.state == HIGHSTATE_OPENING || highstate.state == HIGHSTATE_PASSWORD_ASKED;
}
bool is_fw_requested()
{
    return highstate.state == HIGHSTATE_FW_REQUESTED;
}
bool is_pending()
{
    return highstate.state == HIGHSTATE_REQUEST_PENDING;
}
bool monitor_runs()
{
    return highstate.linemon_fn != nullptr;
}

constexpr int NO_MAX = -1;

// What the dispatcher knows of each code. A message is tested against its
// guard (is it awaited now?) and its length, in the order the row says; only
// a message that passes both reaches its handler. A reply of the connection
// reaches it only when it answers the exchange awaited (its kind, its
// table): the handler tests the rest (the sender of an announcement).
struct DispatchRow {
    uint16_t code;
    bool conn;         // connection message: only from the open router
    int min_len;       // payload bytes at least
    int max_len;       // payload bytes at most, NO_MAX: no limit
    int bad_length;    // result for a payload outside those bounds
    Guard awaited;     // null: accepted in every state
    int not_awaited;   // result when the guard fails (0: ignored)
    bool guard_first;  // test the guard before the length
    Handler handler;
};

// A scan or state answer that nothing awaits is a late one (the router took
// its time, or the network doubled it): each scan and query asks several
// times, and every router answers each ask. It is dropped.
const DispatchRow kDispatch[] = {
    {SCAN_REPLY, false, SCAN_REPLY_MIN_LEN, NO_MAX, STATUS_UNEXPECTED_MESSAGE, awaits_announce, 0,
     false, highstate_recv_announce},
    {STATE_REPLY, false, STATE_REPLY_MIN_LEN, NO_MAX, STATUS_UNEXPECTED_MESSAGE, is_idle, 0, false,
     highstate_recv_router_state},
    {PASSWORD_REQUEST, false, PASSWORD_REQUEST_LEN, PASSWORD_REQUEST_LEN, STATUS_UNEXPECTED_MESSAGE,
     is_opening, STATUS_UNEXPECTED_MESSAGE, false, highstate_recv_password_request},
    {OPEN_REPLY, false, OPEN_REPLY_MIN_LEN, NO_MAX, STATUS_UNEXPECTED_MESSAGE, is_opening_or_asked,
     STATUS_UNEXPECTED_MESSAGE, false, highstate_recv_open_reply},
    {CLOSE_REPLY, false, CLOSE_REPLY_MIN_LEN, NO_MAX, STATUS_UNEXPECTED_MESSAGE,
     is_opening_or_asked, STATUS_UNEXPECTED_MESSAGE, false, highstate_recv_open_refused},
    {FW_DOWNLOAD_REPLY, false, FW_DOWNLOAD_REPLY_MIN_LEN, NO_MAX, STATUS_UNEXPECTED_MESSAGE,
     is_fw_requested, STATUS_UNEXPECTED_MESSAGE, false, highstate_recv_fw_reply},
    {SET_PASSWORD_REPLY, true, SET_PASSWORD_REPLY_MIN_LEN, NO_MAX, STATUS_PROTOCOL_VIOLATION,
     is_pending, STATUS_UNEXPECTED_MESSAGE, false, highstate_recv_password_reply},
    {PUT_ROUTER_DATA_REPLY, true, PUT_ROUTER_DATA_REPLY_MIN_LEN, NO_MAX, STATUS_PROTOCOL_VIOLATION,
     is_pending, STATUS_UNEXPECTED_MESSAGE, false, highstate_recv_router_data_reply},
    {GET_ENTRY_REPLY, true, GET_ENTRY_REPLY_MIN_LEN, NO_MAX, STATUS_PROTOCOL_VIOLATION, is_pending,
     STATUS_UNEXPECTED_MESSAGE, false, highstate_recv_entry},
    {GET_ACCOUNTING_REPLY, true, GET_ACCOUNTING_REPLY_MIN_LEN, NO_MAX, STATUS_PROTOCOL_VIOLATION,
     is_pending, STATUS_UNEXPECTED_MESSAGE, true, highstate_recv_accounting},
    {PUT_ENTRY_REPLY, true, PUT_ENTRY_REPLY_MIN_LEN, NO_MAX, STATUS_PROTOCOL_VIOLATION, is_pending,
     STATUS_UNEXPECTED_MESSAGE, false, highstate_recv_put_reply},
    {LINEMON_DATA, true, LINEMON_DATA_MIN_LEN, NO_MAX, STATUS_PROTOCOL_VIOLATION, monitor_runs, 0,
     true, highstate_recv_linemon},
    {CLOSE_REQUEST, true, 0, NO_MAX, 0, nullptr, 0, false, highstate_recv_close},
    {ISDN_CLOSE_REQUEST, true, 0, NO_MAX, 0, nullptr, 0, false, highstate_recv_isdn_close},
};

const DispatchRow* find_row(uint16_t code)
{
    for (const DispatchRow& row : kDispatch) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

// In these states only the router being opened, or the router that is to
// load an image, may talk to the engine.
bool only_target_heard()
{
    switch (highstate.state) {
    case HIGHSTATE_OPENING:
    case HIGHSTATE_PASSWORD_ASKED:
    case HIGHSTATE_FW_REQUESTED:
    case HIGHSTATE_FW_SENDING:
        return true;
    default:
        return false;
    }
}

// Which reply answers which request, and how a copy of an earlier reply is
// known: the table of request kinds (highstate_kind_of) and the rules
// every exchange keeps, in doc/transport.md. Whatever is taken for a copy is
// dropped without a word: it never ends an operation and never draws a send
// of its own.

// The row of a reply to a request of the connection (known by its entry,
// its slot or nothing), else null.
const HighstateKind* connection_kind(uint16_t code)
{
    const HighstateKind* kind = highstate_kind_of(&HighstateKind::reply, code);
    return kind != nullptr && kind->known_by != HighstateKnownBy::STATE ? kind : nullptr;
}

bool is_connection_reply(uint16_t code)
{
    return connection_kind(code) != nullptr;
}

// Whether a reply of `code` carries table and index (or slot).
bool names_entry(uint16_t code)
{
    const HighstateKind* kind = connection_kind(code);
    return kind != nullptr &&
           (kind->known_by == HighstateKnownBy::ENTRY || kind->known_by == HighstateKnownBy::SLOT);
}

// Whether a reply of `code` answers the request awaited.
bool answers_awaited(uint16_t code)
{
    const HighstateKind* kind = connection_kind(code);
    return kind != nullptr &&
           kind == highstate_kind_of(&HighstateKind::request, highstate.exchange.code);
}

// The table and index an entry reply names (bytes 2 to 4), else 0.
uint32_t reply_key(uint16_t code, const uint8_t* data, int length)
{
    if (!names_entry(code) || data == nullptr || length < 5)
        return 0;
    return highstate_entry_key(data[2], static_cast<uint16_t>(data[3] << 8 | data[4]));
}

// The table the awaited entry request names (its key's).
uint8_t awaited_table()
{
    return static_cast<uint8_t>(highstate.exchange.key >> 16);
}

// An entry reply for the table being read, of an index read already.
bool entry_read_before(uint32_t key)
{
    uint32_t index = key & 0xFFFF;
    return static_cast<uint8_t>(key >> 16) == awaited_table() &&
           index < (highstate.exchange.key & 0xFFFF);
}

// An entry reply for another table than the one awaited: a late copy (a
// chained read or write goes on with the next table as soon as the last
// reply of one came, and a copy may even come from the registration
// before). It names its table, so it is known for one whenever it comes.
bool other_table(uint16_t code, const uint8_t* data, int length)
{
    return names_entry(code) && data != nullptr && length >= 3 && data[2] != awaited_table();
}

// What a reply of the open router to a request of the connection is, found
// once (see the table above); its effects follow in highstate_receive.
enum class Verdict {
    TAKEN,  // the awaited reply: its operation's handler gets it
    EARLY,  // before the request's acknowledgement: kept until it
    COPY,   // of a reply handled before, or of a request not awaited: dropped
};

Verdict judge_connection_reply(uint16_t code, uint16_t sequence, const uint8_t* data, int length)
{
    const HighstateExchange& x = highstate.exchange;
    if (highstate.state != HIGHSTATE_REQUEST_PENDING ||
        (x.phase != HighstatePhase::SENT && x.phase != HighstatePhase::ACKED) ||
        !answers_awaited(code) || other_table(code, data, length))
        return Verdict::COPY;
    const HighstateKind* kind = connection_kind(code);
    if (highstate_reply_named(kind)) {
        uint32_t key = reply_key(code, data, length);
        bool own =
            key == x.key || (kind->known_by == HighstateKnownBy::ENTRY && !entry_read_before(key));
        return own ? Verdict::TAKEN : Verdict::COPY;
    }
    // An unnumbered reply that comes before the request's acknowledgement:
    // the router may have answered before it acknowledged, the network may
    // have let the reply overtake the acknowledgement or lost the
    // acknowledgement.
    return sequence == 0 && x.phase == HighstatePhase::SENT ? Verdict::EARLY : Verdict::TAKEN;
}

// A router need not fill in the slot of a put reply (nothing read it
// before): the slot identifies the reply only once two replies taken by
// their order named the slots put, and never once one named another.
void learn_put_echo(uint16_t code, const uint8_t* data, int length)
{
    if (code != PUT_ENTRY_REPLY || highstate.link.put_echo != 0 ||
        highstate.exchange.code != PUT_ENTRY_REQUEST)
        return;
    uint32_t key = reply_key(code, data, length);
    if (key == 0 || key != highstate.exchange.key)
        highstate.link.put_echo = -1;
    else if (highstate.link.put_echo_key == 0)
        highstate.link.put_echo_key = key;
    else if (key != highstate.link.put_echo_key)
        highstate.link.put_echo = 1;
}

// A copy that nothing of ours explains (the last exchange and the awaited
// request went out once, and were acknowledged once): the network doubles
// datagrams.
void note_copy()
{
    if (highstate.link.answered_reach == HighstateReach::ONCE && !highstate_request_reached_twice())
        lowstate_note_doubled();
}

// A reply of the open to the router being opened, or to the open router
// after it accepted: is it a copy?
bool open_copy(uint32_t sender, uint16_t code)
{
    switch (highstate.state) {
    case HIGHSTATE_OPENING:
        return false;
    case HIGHSTATE_PASSWORD_ASKED:
        // The router asks again (a copy, or its answer to an open asked
        // again): the challenge is renewed, the prompt not restarted.
        return code == PASSWORD_REQUEST;
    default:
        // The open is over: whatever of it still comes from the router is a copy.
        return highstate.router_addr != 0 && sender == highstate.router_addr;
    }
}

Verdict judge(uint32_t sender, uint16_t code, uint16_t sequence, const uint8_t* data, int length)
{
    if (is_connection_reply(code))
        return judge_connection_reply(code, sequence, data, length);
    if ((code == PASSWORD_REQUEST || code == OPEN_REPLY || code == CLOSE_REPLY) &&
        open_copy(sender, code))
        return Verdict::COPY;
    return Verdict::TAKEN;
}

// A repeated open made the router ask for the password anew: the password
// goes with the challenge it holds now. Once the password was given, the new
// challenge is answered with it at once (the prompt is not shown again); a
// copy of a challenge met already changes nothing.
void renew_challenge(uint16_t sequence, const uint8_t* data, int length)
{
    OpenReply reply{};
    if (!msg_parse_password_request(data, length, sequence, &reply) ||
        !highstate_new_challenge(reply.seed, reply.seq))
        return;
    highstate.registration.challenge = reply.seed;
    highstate.registration.challenge_seq = reply.seq;
    highstate.registration.challenge_renewed = 1;
    if (!highstate.registration.password_given)
        return;
    // The challenge shows that the open asked again arrived; an answer to an
    // older challenge still awaiting its acknowledgement answers nothing now.
    if (highstate.exchange.phase != HighstatePhase::NONE)
        lowstate_answered(highstate.exchange.counter);
    highstate_answer_challenge();
}

// The acknowledged layer asks this of a numbered datagram from the open
// router while our request awaits its acknowledgement: a router that numbers
// its replies sends the awaited reply so, and when our acknowledgement was
// lost, that reply is the only sign that the request arrived.
int is_awaited_reply(uint32_t sender, uint16_t code)
{
    return highstate.state == HIGHSTATE_REQUEST_PENDING &&
           highstate.exchange.phase != HighstatePhase::NONE && sender == highstate.router_addr &&
           answers_awaited(code);
}
// While the engine talks to no router, only the one it waits for is
// acknowledged: the router being reset, known by the hardware address in
// its announcement (it comes back without an address), or the router
// restarting with a new image, by the address the image gave it.
int is_awaited_router(uint32_t sender, uint16_t code, const uint8_t* data, int length)
{
    switch (highstate.state) {
    case HIGHSTATE_RESETTING: {
        ScanAnswer answer{};
        return code == SCAN_REPLY && msg_parse_scan_reply(data, length, &answer) &&
               std::memcmp(answer.hw, highstate.reset_hwaddr, sizeof answer.hw) == 0;
    }
    case HIGHSTATE_FW_RESTARTING:
        return sender == highstate.target_addr;
    default:
        return 0;
    }
}

}  // namespace

int highstate_init(ErrorCallback error_fn, uint32_t broadcast)
{
    int result = lowstate_init(HIGHSTATE_PORT, highstate_receive, highstate_transport_error);
    if (result != 0)
        return result;
    lowstate_set_answer_check(is_awaited_reply);
    lowstate_set_awaited_check(is_awaited_router);
    list_init();
    // What a chain of an earlier engine still holds is freed, not forgotten.
    highstate_release_chain();
    highstate = HighstateContext{};
    highstate_forget_closes();
    highstate.state = HIGHSTATE_IDLE;
    highstate.broadcast_addr = broadcast;
    highstate.error_fn = error_fn;
    highstate.dispatch = highstate_receive;
    highstate_new_registration();
    return 0;
}

void highstate_receive(uint32_t sender, uint16_t code, uint16_t sequence, const uint8_t* data,
                       int length)
{
    // The router being closed answers whatever else runs meanwhile.
    if (code == SCAN_REPLY)
        highstate_close_answer(sender, data, length);
    if (only_target_heard() && sender != highstate.target_addr)
        return;
    const DispatchRow* row = find_row(code);
    if (row == nullptr) {
        highstate_protocol_error(sender, HIGHSTATE_UNKNOWN_CODE);
        return;
    }
    if (row->conn && (highstate.state < HIGHSTATE_CONNECTED || sender != highstate.router_addr)) {
        return;
    }
    if (data == nullptr)
        length = 0;
    if (length < 0)
        length = 0;
    // Past the row's guard, a reply of the connection comes from the open
    // router.
    bool connection = is_connection_reply(code);
    Verdict verdict = judge(sender, code, sequence, data, length);
    if (verdict == Verdict::EARLY) {
        // It may be a copy the network made of the previous reply while the
        // request itself was lost: it is kept until the router acknowledges
        // the request (highstate_hold_early_reply).
        highstate_hold_early_reply(code, data, length);
        return;
    }
    if (code == PASSWORD_REQUEST &&
        highstate_challenge_after_acceptance(sender, sequence, data, length))
        return;
    if (code == CLOSE_REPLY && highstate_refusal_after_acceptance(sender, data, length))
        return;
    if (verdict == Verdict::COPY) {
        if (code == PASSWORD_REQUEST && highstate.state == HIGHSTATE_PASSWORD_ASKED)
            renew_challenge(sequence, data, length);
        if (connection) {
            note_copy();
            if (highstate.link.copy_watch != nullptr)
                highstate.link.copy_watch(code, data, length);
        }
        return;
    }
    learn_put_echo(code, data, length);
    bool awaited = row->awaited == nullptr || row->awaited();
    bool length_ok = length >= row->min_len && (row->max_len == NO_MAX || length <= row->max_len);
    int result;
    if (row->guard_first && !awaited) {
        result = row->not_awaited;
    } else if (!length_ok) {
        result = row->bad_length;
    } else if (!awaited) {
        result = row->not_awaited;
    } else {
        if (connection)
            highstate_note_reply_taken(code, data, length);
        result = row->handler(sender, sequence, data, length);
    }
    result &= 0xFFFF;
    if (result != 0)
        highstate_protocol_error(sender, result);
}
