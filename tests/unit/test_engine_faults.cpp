// The engine against a router and a network that are not kind: a router
// played in the test that acknowledges and answers late (each on its own
// time), answers a repeated request again, handles it again or only
// acknowledges it, and a network that loses, delays and duplicates chosen
// datagrams both ways. All in virtual fine ticks. Each case names what the
// user must get: the right values, the accepted password, the whole table.
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "engine_fixture.h"
#include "list.h"
#include "messages.h"

namespace {

// What the router does with a request whose number it has had before.
enum class Repeat { AnswerAgain, HandleAgain, OnlyAck };

// The n-th datagram (from 1) of one direction: lost, held back, doubled.
using Pick = std::function<bool(int n)>;
bool none(int)
{
    return false;
}

// Milliseconds on the engine's clock.
int fine(int ms)
{
    return ms / UDP_FINE_TICK_MS;
}

struct Script {
    int ack_ms = 0;    // from a request's arrival to its acknowledgement
    int reply_ms = 0;  // ... to its reply
    // Milliseconds the n-th acknowledgement, or reply (from 1), comes later
    // still: the router's timers run late now and then.
    std::function<int(int n)> ack_late = [](int) { return 0; };
    std::function<int(int n)> reply_late = [](int) { return 0; };
    Repeat repeat = Repeat::AnswerAgain;
    Pick lose_in = none;   // datagrams to the router
    Pick lose_out = none;  // datagrams from the router
    Pick twice_in = none;  // arrive twice, the copy `twice_ms` later
    Pick twice_out = none;
    int twice_ms = 250;
    Pick late_out = none;  // arrive `late_ms` after the rest
    int late_ms = 0;
    // The same code and bytes as the last request, under a new number, also
    // count as a repeat.
    bool repeat_by_bytes = false;
    bool put_names_slot = true;  // a put reply names the slot put, or leaves it 0
    // Charge units every line target counts while the router handles a
    // request, times the requests it handled so far (its connections go on
    // meanwhile, each pause unlike the one before).
    uint32_t charge_per_request = 0;
    // A network that reorders and doubles at random, both ways: every
    // datagram takes transit_ms plus up to spread_ms, and dup_percent of
    // them arrive twice, the copy on a time of its own (seeded).
    int transit_ms = 0;
    int spread_ms = 0;
    int dup_percent = 0;
    unsigned seed = 1;
    // Datagrams to the router lost by what they carry (code and bytes).
    std::function<bool(const Bytes& datagram)> lose_in_if = [](const Bytes&) { return false; };
};

constexpr const char* PASSWORD = "secret";
constexpr int LINES = 20;

// The charge the router counts for the line target at `position`.
uint32_t own_charge(int position)
{
    return uint32_t(100 * (position + 1) + 1);
}

class FaultyRouter : public EngineFixture {
public:
    Script script;
    // The router's state.
    std::string password = PASSWORD;
    uint16_t challenge = 0;  // 0: no password asked
    uint16_t challenge_seq = 0;
    uint16_t own_seq = 100;
    uint16_t next_seed = 0x1111;
    bool open = false;
    AccountingCounters counters[LINES] = {};
    int resets[LINES] = {};
    uint32_t cleared[LINES] = {};    // charge units its resets cleared, together
    std::map<int, Bytes> routes;     // index: PUT_ENTRY_REQUEST payload
    std::map<uint16_t, Bytes> kept;  // request number: the reply sent
    std::set<uint16_t> handled;
    int requests_handled = 0;
    int repeats_seen = 0;
    Bytes last_request;  // code and payload of the last request handled
    uint16_t last_request_seq = 0;
    // The clock and what is on the way.
    int now = 0;       // fine ticks
    int clock_ms = 0;  // the world's time, as the last event was handled
    std::mt19937 rng;
    int in_count = 0;
    int out_count = 0;
    int acks_sent = 0;
    int replies_sent = 0;
    std::multimap<int, Bytes> to_engine;  // arrival fine tick: datagram
    std::multimap<int, Bytes> to_router;

    void SetUp() override { fresh(); }

    // A new engine, network and router: each case of a table starts here.
    void fresh()
    {
        EngineFixture::SetUp();
        script = Script{};
        password = PASSWORD;
        challenge = challenge_seq = 0;
        own_seq = 100;
        next_seed = 0x1111;
        open = false;
        for (int i = 0; i < LINES; ++i) {
            counters[i] = AccountingCounters{};
            counters[i].charge = own_charge(i);
            resets[i] = 0;
            cleared[i] = 0;
        }
        routes.clear();
        kept.clear();
        handled.clear();
        requests_handled = repeats_seen = 0;
        last_request.clear();
        last_request_seq = 0;
        now = clock_ms = in_count = out_count = acks_sent = replies_sent = 0;
        rng.seed(1);
        to_engine.clear();
        to_router.clear();
    }

    // Milliseconds one datagram spends on the way.
    int transit()
    {
        if (script.spread_ms <= 0)
            return script.transit_ms;
        return script.transit_ms + int(rng() % unsigned(script.spread_ms + 1));
    }
    bool doubled_at_random()
    {
        return script.dup_percent > 0 && int(rng() % 100u) < script.dup_percent;
    }

    // Sends `d` on its way to one side, at `at` ms at the earliest.
    void post(std::multimap<int, Bytes>& way, int at, const Bytes& d, bool twice)
    {
        way.emplace(at + transit(), d);
        if (twice)
            way.emplace(at + script.twice_ms, d);
        if (doubled_at_random())
            way.emplace(at + transit(), d);
    }

    // The router sends; the network decides when (or whether) it arrives.
    void emit(const Bytes& frame, int delay_ms)
    {
        int n = ++out_count;
        if (script.lose_out(n))
            return;
        int at = clock_ms + delay_ms + (script.late_out(n) ? script.late_ms : 0);
        post(to_engine, at, frame, script.twice_out(n));
    }

    Bytes handle(uint16_t code, const Bytes& p)
    {
        ++requests_handled;
        for (AccountingCounters& c : counters)
            c.charge += script.charge_per_request * uint32_t(requests_handled);
        switch (code) {
        case T_OPEN_REQUEST: {
            challenge = next_seed;
            next_seed = uint16_t(next_seed + 0x1111);
            challenge_seq = ++own_seq;
            return test_frame(T_PASSWORD_REQUEST, challenge_seq,
                              {uint8_t(challenge >> 8), uint8_t(challenge)});
        }
        case T_PASSWORD_REPLY: {
            if (challenge == 0)
                return {};  // no password asked: ignored
            uint8_t want[PASSWORD_REPLY_LEN];
            msg_pack_password_reply(want, sizeof want, challenge_seq, password.c_str(), challenge);
            challenge = 0;
            if (p != Bytes(want, want + sizeof want))
                return test_frame(T_CLOSE_REPLY, 0, {0, 0, 0, STATUS_WRONG_PASSWORD});
            open = true;
            return test_frame(T_OPEN_REPLY, 0, {0, 0, 0, LINES, 0, 64, 0, 0});
        }
        case 0x1012: {  // accounting
            int position = p[1] << 8 | p[2];
            const AccountingCounters& c = counters[position];
            Bytes reply = {0, 0, 0, 0};
            for (uint32_t v : {c.charge, c.calls_out, c.calls_in, c.packets_out, c.packets_in,
                               c.bytes_out, c.bytes_in})
                reply.insert(reply.end(),
                             {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
            if (p[0] == ACCOUNTING_READ_RESET) {
                cleared[position] += c.charge;
                counters[position] = AccountingCounters{};
                ++resets[position];
            }
            return test_frame(T_GET_ACCOUNTING_REPLY, 0, reply);
        }
        case 0x1005: {  // password change
            uint16_t seed = uint16_t(p[0] << 8 | p[1]);
            uint8_t fresh[WIRE_PASSWORD_LEN + 1] = {};
            uint8_t proof[WIRE_PASSWORD_LEN + 1] = {};
            highstate_scramble_password(fresh, p.data() + 3, seed);
            highstate_scramble_password(proof, p.data() + 13, seed);
            if (password != reinterpret_cast<const char*>(proof))
                return test_frame(T_SET_PASSWORD_REPLY, 0, {0, 0, 0, STATUS_WRONG_PASSWORD});
            password = reinterpret_cast<const char*>(fresh);
            return test_frame(T_SET_PASSWORD_REPLY, 0, {0, 0, 0, 0});
        }
        case 0x1017: {  // put or delete
            int index = p[1] << 8 | p[2];
            routes[index] = p;
            if (!script.put_names_slot)
                return test_frame(T_PUT_ENTRY_REPLY, 0, {0, 0, p[0], 0, 0, 0, 0});
            return test_frame(T_PUT_ENTRY_REPLY, 0, {0, 0, p[0], p[1], p[2], 0, 0});
        }
        default:
            return {};
        }
    }

    // A datagram reaches the router.
    void arrive(const Bytes& d)
    {
        uint16_t code = test_frame_code(d);
        uint16_t seq = test_frame_sequence(d);
        if (code == T_ACK)
            return;
        if (seq != 0)
            emit(test_frame_ack(seq), script.ack_ms + script.ack_late(++acks_sent));
        if (code == T_CLOSE_REQUEST) {
            // The registration ends, and what it held with it.
            open = false;
            challenge = 0;
            last_request.clear();
            return;
        }
        if (seq == 0)
            return;
        Bytes request = test_frame_payload(d);
        request.insert(request.begin(), {uint8_t(code >> 8), uint8_t(code)});
        if (script.repeat_by_bytes && request == last_request && handled.count(seq) == 0) {
            // Asked again: answered as the first one was, or not at all.
            handled.insert(seq);
            kept[seq] = kept[last_request_seq];
        }
        if (handled.count(seq) == 0) {
            last_request = request;
            last_request_seq = seq;
        }
        if (handled.count(seq) != 0) {
            ++repeats_seen;
            if (script.repeat == Repeat::OnlyAck)
                return;
            if (script.repeat == Repeat::AnswerAgain) {
                if (!kept[seq].empty())
                    emit(kept[seq], script.reply_ms + script.reply_late(++replies_sent));
                return;
            }
        }
        handled.insert(seq);
        Bytes reply = handle(code, test_frame_payload(d));
        kept[seq] = reply;
        if (!reply.empty())
            emit(reply, script.reply_ms + script.reply_late(++replies_sent));
    }

    // One fine tick of the whole world.
    void step()
    {
        ++now;
        clock_ms = now * UDP_FINE_TICK_MS;
        fake_host_fine_tick(1);
        if (now % UDP_FINE_PER_TICK == 0 && fake_host_tick_callback() != nullptr)
            fake_host_tick_callback()();
        exchange();
    }

    // What is due by the present fine tick is delivered both ways, in the
    // order of its arrival, until nothing more is.
    void exchange()
    {
        int limit = now * UDP_FINE_TICK_MS;
        for (;;) {
            for (const TestDatagram& d : r1->drain(0)) {
                int n = ++in_count;
                if (script.lose_in(n) || script.lose_in_if(d.bytes))
                    continue;
                post(to_router, clock_ms, d.bytes, script.twice_in(n));
            }
            bool router_due = !to_router.empty() && to_router.begin()->first <= limit;
            bool engine_due = !to_engine.empty() && to_engine.begin()->first <= limit;
            if (!router_due && !engine_due)
                return;
            auto& way =
                router_due && (!engine_due || to_router.begin()->first <= to_engine.begin()->first)
                    ? to_router
                    : to_engine;
            clock_ms = std::max(clock_ms, way.begin()->first);
            Bytes d = way.begin()->second;
            way.erase(way.begin());
            if (&way == &to_router) {
                arrive(d);
            } else {
                ASSERT_TRUE(r1->send_to(TEST_NET_WORKSTATION_IP, d));
                fake_host_pump(0);
            }
        }
    }

    // Runs the world until `done` holds or a minute has passed.
    bool run_until(const std::function<bool()>& done)
    {
        exchange();
        for (int i = 0; i < 60 * UDP_FINE_PER_TICK && !done(); ++i)
            step();
        return done();
    }

    // Opens router 1 with the password given `typing_ms` after it is asked
    // for.
    bool open_with(const char* typed, int typing_ms = 0)
    {
        seen() = Seen{};
        if (highstate_open_router(on_open, ip1()) <= 0)
            return false;
        bool answered = false;
        int asked_at = -1;
        return run_until([&] {
            if (asked_at < 0 && !seen().opens.empty())
                asked_at = now;
            if (!answered && !seen().opens.empty() && seen().opens[0].kind == OPEN_PASSWORD &&
                now >= asked_at + fine(typing_ms)) {
                answered = true;
                highstate_send_password(nullptr, seen().opens[0].seq, typed, seen().opens[0].seed);
            }
            return highstate_get_state() == HIGHSTATE_CONNECTED || !errors().empty() ||
                   (!seen().opens.empty() && seen().opens.back().kind == OPEN_REFUSED);
        });
    }

    void open_quietly()
    {
        Script kind = script;
        script = Script{};
        ASSERT_TRUE(open_with(PASSWORD));
        ASSERT_EQ(highstate_get_state(), HIGHSTATE_CONNECTED);
        script = kind;
    }

    // A new world, opened, whose router handles repeats as told and counts
    // as told; the datagrams, acknowledgements and replies of the script are
    // counted from here.
    void open_counting(Repeat repeat, uint32_t charge_per_request)
    {
        fresh();
        open_quietly();
        in_count = out_count = acks_sent = replies_sent = 0;
        script.repeat = repeat;
        script.charge_per_request = charge_per_request;
    }
};

// A read and reset whose first line target's reset may reach the router
// twice: what the router does with the repeat, whether its line targets
// count meanwhile, and what the first line target must then show.
struct ResetTwiceCase {
    Repeat repeat;
    uint32_t charge_per_request;
    int resets;
    bool doubtful;
};

std::string describe(const ResetTwiceCase& c)
{
    return "mode " + std::to_string(int(c.repeat)) + ", counting " +
           std::to_string(c.charge_per_request);
}

ListObject* line_list(int n)
{
    ListObject* list = listhelp_new_line_list();
    for (int i = 0; i < n; ++i)
        list->ops->list_append(list, myutil_malloc(sizeof(LineTarget)));
    return list;
}

// Routes 10.1.0.0, 10.2.0.0, ... through one gateway: slot i holds i + 1.
ListObject* numbered_routes(int count)
{
    ListObject* list = listhelp_new_route_list();
    for (int i = 0; i < count; ++i) {
        auto* r = static_cast<RouteEntry*>(myutil_malloc(sizeof(RouteEntry)));
        myutil_copy_text(r->mask, "255.255.0.0");
        myutil_copy_text(r->match, ("10." + std::to_string(i + 1) + ".0.0").c_str());
        myutil_copy_text(r->gateway, "10.77.0.1");
        list->ops->list_append(list, r);
    }
    return list;
}

ListObject* handed_back = nullptr;
void on_lines(ListObject* l)
{
    handed_back = l;
}

// Runs an accounting walk over `lines` until it hands them back or fails.
bool run_walk(FaultyRouter& world, void (*start)(ListCallback, ListObject*), ListObject* lines)
{
    handed_back = nullptr;
    start(on_lines, lines);
    return world.run_until([] { return handed_back != nullptr || !fake_host_errors().empty(); });
}
// Reads and resets two line targets under the world's script: the first
// reset `resets` times and doubtful or not as told, showing what the router
// cleared unless doubtful; the second reset once and showing what it
// cleared.
void expect_reset_of_two(FaultyRouter& world, int resets, bool doubtful)
{
    ListObject* lines = line_list(2);
    ASSERT_TRUE(run_walk(world, highstate_get_acc_reset, lines));
    EXPECT_TRUE(fake_host_errors().empty());
    EXPECT_EQ(world.resets[0], resets);
    EXPECT_EQ(highstate_counters_doubtful(0) != 0, doubtful);
    uint32_t first = static_cast<LineTarget*>(lines->head->element)->counters.charge;
    if (!doubtful) {
        EXPECT_EQ(first, world.cleared[0]);
    } else {
        EXPECT_EQ(highstate_counters_doubtful(0), HIGHSTATE_COUNTERS_AT_LEAST);
        EXPECT_GE(first, own_charge(0));
        EXPECT_LE(first, world.cleared[0]);
    }
    EXPECT_FALSE(highstate_counters_doubtful(1));
    EXPECT_EQ(static_cast<LineTarget*>(lines->head->next->element)->counters.charge,
              world.cleared[1]);
    EXPECT_EQ(world.resets[1], 1);
    lines->ops->list_destroy(lines);
}

int done_status = -1;
void on_done(int status)
{
    done_status = status;
}
int written = -1;
void on_written(int count)
{
    written = count;
}

// Read and reset against routers whose datagrams leave late, that answer a
// repeated request again or handle it again, and against a network that
// loses the acknowledgement of a reset: every line target's charge is its
// own, or, where the router reset it twice, marked doubtful; never another
// position's value, never a protocol violation.
TEST_F(FaultyRouter, ReadAndResetGivesEachLineTargetItsOwnCountersOrSaysTheyAreDoubtful)
{
    struct Case {
        const char* what;
        int ack_ms, reply_ms;
        Repeat repeat;
        int targets;
        Pick lose_out;
        bool some_doubtful;
    };
    const Case cases[] = {
        {"0.3 s late, answers repeats again", 300, 300, Repeat::AnswerAgain, 4, none, false},
        {"0.5 s late, answers repeats again", 500, 500, Repeat::AnswerAgain, 4, none, false},
        {"0.2 s late, handles repeats again", 200, 200, Repeat::HandleAgain, 4, none, false},
        {"0.25 s late, handles repeats again", 250, 250, Repeat::HandleAgain, 4, none, false},
        {"50 ms, 20 line targets", 50, 50, Repeat::AnswerAgain, 20, none, false},
        // The acknowledgement of the first reset is lost: the router has it
        // twice under one number and answers with the reply it kept.
        {"lost acknowledgement, kept reply", 250, 250, Repeat::AnswerAgain, 4,
         [](int n) { return n == 3; }, false},
        // ... and the reply too: the kept reply comes with the repeat.
        {"lost acknowledgement and reply, kept reply", 250, 250, Repeat::AnswerAgain, 4,
         [](int n) { return n == 3 || n == 4; }, false},
        // A router that resets again: the second reply is below the plain read.
        {"lost acknowledgement and reply, handled again", 250, 250, Repeat::HandleAgain, 4,
         [](int n) { return n == 3 || n == 4; }, true},
        // Its reply comes after the reset went out again: the router reset
        // twice, and the second reply, below the first, says so.
        {"lost acknowledgement, handled again", 250, 500, Repeat::HandleAgain, 4,
         [](int n) { return n == 3; }, true},
        // The reply is lost and a repeat only acknowledged: asked anew, the
        // router resets again, and the walk goes on.
        {"lost reply, repeats only acknowledged", 250, 250, Repeat::OnlyAck, 4,
         [](int n) { return n == 4; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        open_quietly();
        script.ack_ms = c.ack_ms;
        script.reply_ms = c.reply_ms;
        script.repeat = c.repeat;
        script.lose_out = c.lose_out;
        // The line targets count on, so a second reset clears something.
        script.charge_per_request = 1;
        out_count = 0;
        ListObject* lines = line_list(c.targets);
        ASSERT_TRUE(run_walk(*this, highstate_get_acc_reset, lines));
        EXPECT_TRUE(errors().empty());
        ASSERT_EQ(handed_back, lines);
        int position = 0;
        bool doubted = false;
        for (ListNode* n = lines->head; n != nullptr; n = n->next, ++position) {
            uint32_t charge = static_cast<LineTarget*>(n->element)->counters.charge;
            if (highstate_counters_doubtful(position)) {
                doubted = true;
                EXPECT_GT(resets[position], 1) << "position " << position;
                // At least the plain read, and no more than the router cleared.
                EXPECT_GE(charge, own_charge(position)) << "position " << position;
                EXPECT_LE(charge, cleared[position]) << "position " << position;
            } else {
                EXPECT_EQ(charge, cleared[position]) << "position " << position;
                EXPECT_EQ(resets[position], 1) << "position " << position;
            }
        }
        EXPECT_EQ(doubted, c.some_doubtful);
        lines->ops->list_destroy(lines);
        EXPECT_EQ(highstate_get_state(), HIGHSTATE_CONNECTED);
    }
}

// A router that answers before it acknowledges (or a network that lets the
// reply overtake the acknowledgement), whatever it does with a repeat: the
// counters, the table and the password change are all taken, each request
// handled once. Acknowledging within the time learned at the open, it gets
// no repeat at all; acknowledging later, it gets repeats and handles none
// of them as a new request.
TEST_F(FaultyRouter, RepliesThatOvertakeTheirAcknowledgementAreTaken)
{
    for (int ack_ms : {200, 500})
        for (Repeat repeat : {Repeat::AnswerAgain, Repeat::HandleAgain, Repeat::OnlyAck}) {
            SCOPED_TRACE(std::to_string(ack_ms) + " ms, mode " + std::to_string(int(repeat)));
            fresh();
            open_quietly();
            script.ack_ms = ack_ms;
            script.reply_ms = 0;
            script.repeat = repeat;

            ListObject* lines = line_list(4);
            ASSERT_TRUE(run_walk(*this, highstate_get_acc_reset, lines));
            EXPECT_TRUE(errors().empty());
            int position = 0;
            for (ListNode* n = lines->head; n != nullptr; n = n->next, ++position) {
                EXPECT_FALSE(highstate_counters_doubtful(position));
                EXPECT_EQ(static_cast<LineTarget*>(n->element)->counters.charge,
                          own_charge(position));
                EXPECT_EQ(resets[position], 1);
            }
            lines->ops->list_destroy(lines);

            ListObject* old_copy = listhelp_new_route_list();
            ListObject* edited = numbered_routes(6);
            written = -1;
            highstate_put_route_data(on_written, edited, old_copy);
            ASSERT_TRUE(run_until([] { return written != -1 || !fake_host_errors().empty(); }));
            EXPECT_TRUE(errors().empty());
            EXPECT_EQ(written, 6);
            EXPECT_EQ(routes.size(), 6u);
            old_copy->ops->list_destroy(old_copy);
            edited->ops->list_destroy(edited);

            done_status = -1;
            highstate_set_password(on_done, "fresh", PASSWORD, 0);
            ASSERT_TRUE(run_until([] { return done_status != -1 || !fake_host_errors().empty(); }));
            EXPECT_TRUE(errors().empty());
            EXPECT_EQ(done_status, 0);
            EXPECT_EQ(password, "fresh");
            if (ack_ms < 250) {
                EXPECT_EQ(repeats_seen, 0);
            }
            EXPECT_EQ(highstate_get_state(), HIGHSTATE_CONNECTED);
        }
}

// On a network seen to bring datagrams twice, a reply before the
// acknowledgement may be a copy of the previous reply while the request
// itself was lost. Here the network doubles the first acknowledgement (so
// it is known to double), then the second reply, and loses the third
// request: the copy, arriving while that request awaits its
// acknowledgement, is not taken for its reply.
TEST_F(FaultyRouter, ACopyBeforeTheAcknowledgementOfALostRequestIsNotTaken)
{
    open_quietly();
    in_count = out_count = 0;
    // To the router: the three reads (the replies are unnumbered: nothing of
    // ours acknowledges them). From the router: an acknowledgement and a
    // reply for each.
    script.lose_in = [](int n) { return n == 3; };
    script.twice_out = [](int n) { return n == 1 || n == 4; };
    script.twice_ms = 0;
    script.ack_ms = 0;
    script.reply_ms = 0;
    ListObject* lines = line_list(3);
    ASSERT_TRUE(run_walk(*this, highstate_get_accounting, lines));
    EXPECT_TRUE(errors().empty());
    int position = 0;
    for (ListNode* n = lines->head; n != nullptr; n = n->next, ++position)
        EXPECT_EQ(static_cast<LineTarget*>(n->element)->counters.charge, own_charge(position));
    lines->ops->list_destroy(lines);
}

// A router that takes a request asked again with the same bytes for the one
// it had last, and only acknowledges it: every reply it loses is got by
// asking again with another request in between. The table is read whole,
// each counter read once.
TEST_F(FaultyRouter, ARouterThatOnlyAcknowledgesTheSameRequestAgainStillAnswers)
{
    struct Case {
        const char* what;
        Pick lose_out;
    };
    // From the router: an acknowledgement and a reply per request.
    const Case cases[] = {
        {"the second reply lost", [](int n) { return n == 4; }},
        {"every fifth datagram lost", [](int n) { return n % 5 == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        open_quietly();
        script.repeat = Repeat::OnlyAck;
        script.repeat_by_bytes = true;
        script.lose_out = c.lose_out;
        out_count = 0;
        ListObject* lines = line_list(6);
        ASSERT_TRUE(run_walk(*this, highstate_get_accounting, lines));
        EXPECT_TRUE(errors().empty());
        int position = 0;
        for (ListNode* n = lines->head; n != nullptr; n = n->next, ++position)
            EXPECT_EQ(static_cast<LineTarget*>(n->element)->counters.charge, own_charge(position));
        lines->ops->list_destroy(lines);
        EXPECT_EQ(highstate_get_state(), HIGHSTATE_CONNECTED);
    }
}

// A reset's reply taken before its acknowledgement is checked by a plain
// read. Here the network doubles the plain read's reply, for the first time,
// and loses the reset that follows: the copy looks like the reset's reply,
// but the counters did not fall, so the reset is made anew and each
// counter is reset once.
TEST_F(FaultyRouter, AResetReplyTakenBeforeItsAcknowledgementIsCheckedByAPlainRead)
{
    open_quietly();
    in_count = out_count = 0;
    // To the router: 1 the plain read, 2 the reset. From the router: 1 the
    // acknowledgement of the read, 2 its reply (doubled at once).
    script.lose_in = [](int n) { return n == 2; };
    script.twice_out = [](int n) { return n == 2; };
    script.twice_ms = 0;
    script.repeat = Repeat::HandleAgain;
    ListObject* lines = line_list(2);
    ASSERT_TRUE(run_walk(*this, highstate_get_acc_reset, lines));
    EXPECT_TRUE(errors().empty());
    int position = 0;
    for (ListNode* n = lines->head; n != nullptr; n = n->next, ++position) {
        EXPECT_FALSE(highstate_counters_doubtful(position));
        EXPECT_EQ(static_cast<LineTarget*>(n->element)->counters.charge, own_charge(position));
        EXPECT_EQ(resets[position], 1) << "position " << position;
    }
    lines->ops->list_destroy(lines);
}

// A router that takes 0.3 s to acknowledge and 2.5 s to answer, every
// time, except that now and then its timers run late (an acknowledgement
// 150 ms, a reply 400 ms): its steady times must not bring it a repeat,
// which it might handle again. Every counter is read and reset once.
TEST_F(FaultyRouter, ASteadySlowRouterWhoseTimersRunLateNowAndThenGetsNoRepeat)
{
    for (Repeat repeat : {Repeat::AnswerAgain, Repeat::HandleAgain, Repeat::OnlyAck}) {
        SCOPED_TRACE("mode " + std::to_string(int(repeat)));
        fresh();
        open_quietly();
        script.ack_ms = 300;
        script.reply_ms = 2500;
        script.ack_late = [](int n) { return n % 5 == 0 ? 150 : 0; };
        script.reply_late = [](int n) { return n % 4 == 0 ? 400 : 0; };
        script.repeat = repeat;
        ListObject* lines = line_list(8);
        ASSERT_TRUE(run_walk(*this, highstate_get_acc_reset, lines));
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(repeats_seen, 0);
        int position = 0;
        for (ListNode* n = lines->head; n != nullptr; n = n->next, ++position) {
            EXPECT_FALSE(highstate_counters_doubtful(position)) << "position " << position;
            EXPECT_EQ(static_cast<LineTarget*>(n->element)->counters.charge, own_charge(position));
            EXPECT_EQ(resets[position], 1) << "position " << position;
        }
        lines->ops->list_destroy(lines);
    }
}

// The acknowledgement of the first reset comes 1.8 s late, so the reset
// goes out twice on a network that doubles nothing. A router that handles
// the repeat again resets twice: when its line targets counted meanwhile,
// the second reply shows what the first reset left and the second cleared
// (gone with the values shown): that line target is doubtful. When they
// counted nothing, the second reply is all 0 and nothing was lost. A router
// that answers or only acknowledges the repeat reset once. Whatever is not
// doubtful shows exactly what the router cleared.
TEST_F(FaultyRouter, AResetSentTwiceIsDoubtfulWhenTheSecondResetClearedCounts)
{
    const ResetTwiceCase cases[] = {
        {Repeat::HandleAgain, 1, 2, true},
        {Repeat::HandleAgain, 0, 2, false},
        {Repeat::AnswerAgain, 1, 1, false},
        {Repeat::OnlyAck, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c));
        open_counting(c.repeat, c.charge_per_request);
        script.reply_ms = 2500;
        // Acknowledgements: 1 the plain read's, 2 the reset's.
        script.ack_late = [](int n) { return n == 2 ? 1800 : 0; };
        expect_reset_of_two(*this, c.resets, c.doubtful);
        EXPECT_GE(repeats_seen, 1);
    }
}

// On a network seen to double datagrams, the reset of the first line target
// reaches the router twice. A router that handles it again resets twice,
// and its second reply, with what its line targets counted between the two
// resets, marks that line target doubtful; one that answers the copy with
// its kept reply reset once, and its values stand.
TEST_F(FaultyRouter, AResetTheNetworkBroughtTwiceIsDoubtfulOnlyWhenHandledTwice)
{
    for (Repeat repeat : {Repeat::HandleAgain, Repeat::AnswerAgain}) {
        bool twice = repeat == Repeat::HandleAgain;
        SCOPED_TRACE(twice ? "handled again" : "answered again");
        fresh();
        open_quietly();
        in_count = out_count = 0;
        // To the router: 1 and 2 the plain read and the reset of the first
        // line target. From the router: 1 the read's acknowledgement, doubled
        // (so the network is known to double).
        script.twice_out = [](int n) { return n == 1; };
        script.twice_in = [](int n) { return n == 2; };
        script.twice_ms = 0;
        script.repeat = repeat;
        script.charge_per_request = 1;
        expect_reset_of_two(*this, twice ? 2 : 1, twice);
    }
}

// The network brings the reset of the first line target twice and holds
// the first reply back, so the second reply overtakes it. From a router
// that handles the copy again and counted nothing between, the second
// reply shows all 0: the first reply, which comes after it, holds the line
// target's counters. When the router counted meanwhile, what the second
// reset cleared is gone: doubtful. A router that answers the copy with its
// kept reply reset once.
TEST_F(FaultyRouter, ASecondResetReplyThatOvertakesTheFirstLeavesTheFirstsCounters)
{
    const ResetTwiceCase cases[] = {
        {Repeat::HandleAgain, 0, 2, false},
        {Repeat::HandleAgain, 1, 2, true},
        {Repeat::AnswerAgain, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c));
        open_counting(c.repeat, c.charge_per_request);
        // To the router: 1 and 2 the plain read and the reset of the first
        // line target. From the router: 1 the read's acknowledgement,
        // doubled (the network is known to double), 4 the first reply to
        // the reset, held back.
        script.twice_out = [](int n) { return n == 1; };
        script.twice_in = [](int n) { return n == 2; };
        script.twice_ms = 0;
        script.late_out = [](int n) { return n == 4; };
        script.late_ms = 100;
        expect_reset_of_two(*this, c.resets, c.doubtful);
    }
}

// A router that answers before it acknowledges, on a network that brings
// the reset of the first line target twice: both replies come before the
// acknowledgement, the second (all 0, or what was counted between) last.
// The first reply, which the second replaced while they waited for the
// acknowledgement, still holds the line target's counters when nothing was
// counted between; otherwise the position is doubtful.
TEST_F(FaultyRouter, AResetReplyReplacedBeforeTheAcknowledgementIsNotLost)
{
    for (uint32_t counting : {0u, 1u}) {
        SCOPED_TRACE("counting " + std::to_string(counting));
        open_counting(Repeat::HandleAgain, counting);
        script.ack_ms = 100;
        script.reply_ms = 0;
        script.twice_out = [](int n) { return n == 1; };
        script.twice_in = [](int n) { return n == 2; };
        script.twice_ms = 0;
        expect_reset_of_two(*this, 2, counting != 0);
    }
}

// The password change reaches a router that takes 0.2 s; its
// acknowledgement may be lost, so that the router has the request twice
// and, handling it again, refuses the second arrival. The change the router
// took is reported as made, and the router holds the new password.
TEST_F(FaultyRouter, APasswordChangeTheRouterTookIsNeverReportedAsFailed)
{
    struct Case {
        const char* what;
        Repeat repeat;
        Pick lose_out;
    };
    const Case cases[] = {
        {"0.2 s router", Repeat::HandleAgain, none},
        {"lost acknowledgement, answered again", Repeat::AnswerAgain, [](int n) { return n == 1; }},
        {"lost acknowledgement, handled again", Repeat::HandleAgain, [](int n) { return n == 1; }},
        {"lost acknowledgement and reply, handled again", Repeat::HandleAgain,
         [](int n) { return n == 1 || n == 2; }},
        {"lost reply, repeats only acknowledged", Repeat::OnlyAck, [](int n) { return n == 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        open_quietly();
        script.ack_ms = 250;
        script.reply_ms = 250;
        script.repeat = c.repeat;
        script.lose_out = c.lose_out;
        out_count = 0;
        done_status = -1;
        highstate_set_password(on_done, "fresh", PASSWORD, 0);
        ASSERT_TRUE(run_until([] { return done_status != -1 || !fake_host_errors().empty(); }));
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(done_status, 0);
        EXPECT_EQ(password, "fresh");
        // Late copies of its replies end nothing.
        run_until([] { return false; });
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(highstate_get_state(), HIGHSTATE_CONNECTED);
    }
}

// A wrong current password is refused, also after the request reached the
// router twice.
TEST_F(FaultyRouter, AWrongCurrentPasswordIsStillRefused)
{
    open_quietly();
    script.repeat = Repeat::HandleAgain;
    script.lose_out = [](int n) { return n == 1; };
    out_count = 0;
    highstate_set_password(on_done, "fresh", "guess", 0);
    ASSERT_TRUE(run_until([] { return !fake_host_errors().empty(); }));
    EXPECT_EQ(errors(), (std::vector<int>{STATUS_WRONG_PASSWORD}));
    EXPECT_EQ(password, PASSWORD);
}

// Registration with the right password against routers that answer the
// open late (acknowledging at once), lose the acceptance of the password,
// or have the open twice: the password is accepted every time.
TEST_F(FaultyRouter, TheRightPasswordIsAlwaysAccepted)
{
    struct Case {
        const char* what;
        int reply_ms;
        Repeat repeat;
        Pick lose_out;
        Pick twice_in;
        bool repeat_by_bytes = false;
        Pick late_out = none;
        int typing_ms = 0;
    };
    const Case cases[] = {
        {"replies after 2 s", 2000, Repeat::AnswerAgain, none, none},
        {"replies after 2.5 s, handles repeats", 2500, Repeat::HandleAgain, none, none},
        {"replies after 3.5 s, handles repeats", 3500, Repeat::HandleAgain, none, none},
        {"replies after 5 s, answers repeats", 5000, Repeat::AnswerAgain, none, none},
        // Datagrams from the router: 1 ack of the open, 2 challenge, 3 ack of
        // the password, 4 the acceptance.
        {"acceptance lost, repeats only acknowledged", 0, Repeat::OnlyAck,
         [](int n) { return n == 4; }, none},
        {"acceptance lost, repeats answered again", 0, Repeat::AnswerAgain,
         [](int n) { return n == 4; }, none},
        {"the open arrives twice", 500, Repeat::HandleAgain, none, [](int n) { return n == 1; }},
        // To the router: 1 the open, 2 the acknowledgement of the challenge,
        // 3 the password.
        {"the password arrives twice", 500, Repeat::HandleAgain, none,
         [](int n) { return n == 3; }},
        // The challenge is lost, and the router takes the open asked again
        // for the one it had.
        {"challenge lost, the open asked again only acknowledged", 0, Repeat::OnlyAck,
         [](int n) { return n == 2; }, none, true},
        // From the router: the acknowledgement and the challenge of each
        // arrival; the first challenge (2) comes last.
        {"the open arrives twice, its challenges overtake one another", 0, Repeat::HandleAgain,
         none, [](int n) { return n == 1; }, false, [](int n) { return n == 2; }, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        script.reply_ms = c.reply_ms;
        script.repeat = c.repeat;
        script.lose_out = c.lose_out;
        script.twice_in = c.twice_in;
        script.repeat_by_bytes = c.repeat_by_bytes;
        script.late_out = c.late_out;
        script.late_ms = 500;
        ASSERT_TRUE(open_with(PASSWORD, c.typing_ms));
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(highstate_get_state(), HIGHSTATE_CONNECTED);
        EXPECT_TRUE(open);
        for (const OpenReply& r : seen().opens)
            EXPECT_NE(r.kind, OPEN_REFUSED);
    }
}

// A registration whose acceptance was lost (the open asked again, the
// password answered anew) ends with the registration: the replies after it
// time the router as any others do, so a lost reply is asked for again
// about a second after its acknowledgement, not after the wait backed off
// during the registration.
TEST_F(FaultyRouter, AfterAReopenedRegistrationALostReplyIsAskedForAgainSoon)
{
    for (Repeat repeat : {Repeat::AnswerAgain, Repeat::HandleAgain, Repeat::OnlyAck}) {
        SCOPED_TRACE(int(repeat));
        fresh();
        script.repeat = repeat;
        script.lose_out = [](int n) { return n == 4; };  // the acceptance
        ASSERT_TRUE(open_with(PASSWORD));
        ASSERT_EQ(highstate_get_state(), HIGHSTATE_CONNECTED);

        // From the router, per put: its acknowledgement, then its reply.
        // The replies of the second and the fifth put are lost.
        in_count = out_count = 0;
        script.lose_out = [](int n) { return n == 4 || n == 10; };
        ListObject* old_copy = listhelp_new_route_list();
        ListObject* edited = numbered_routes(6);
        written = -1;
        int start = now;
        highstate_put_route_data(on_written, edited, old_copy);
        ASSERT_TRUE(run_until([] { return written != -1 || !fake_host_errors().empty(); }));
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(written, 6);
        // Each lost reply: a second's wait, the ask, and up to two seconds
        // for copies (the ask doubled the wait).
        EXPECT_LE(now - start, 2 * 4 * UDP_FINE_PER_TICK);
        old_copy->ops->list_destroy(old_copy);
        edited->ops->list_destroy(edited);
    }
}

// A router that stops answering after it took the password: the open ends
// in the missing acknowledgement (no protocol violation), and the router,
// which may hold this station, gets the close request.
TEST_F(FaultyRouter, ARouterThatStopsAnsweringIsToldTheEnd)
{
    script.lose_out = [](int n) { return n >= 4; };
    ASSERT_TRUE(open_with(PASSWORD));
    EXPECT_EQ(errors(), (std::vector<int>{LOWSTATE_NO_ACK}));
    EXPECT_EQ(highstate_get_state(), HIGHSTATE_IDLE);
    EXPECT_FALSE(open) << "the close request reached the router";
}

// Two replies lost one after the other, from a router that replies at once:
// the reply to the first put asked again came as soon as it was asked, so the
// first was lost, not late, and the second lost reply is asked for again
// after the router's own time (a second), not after the backed-off two.
TEST_F(FaultyRouter, AReplyLostAfterAnotherIsAskedForAgainAsSoon)
{
    open_quietly();
    script.repeat = Repeat::AnswerAgain;
    // From the router, per put: its acknowledgement, then its reply; the
    // replies of the second put and of the third are lost.
    out_count = 0;
    script.lose_out = [](int n) { return n == 4 || n == 8; };
    ListObject* old_copy = listhelp_new_route_list();
    ListObject* edited = numbered_routes(6);
    written = -1;
    int start = now;
    highstate_put_route_data(on_written, edited, old_copy);
    ASSERT_TRUE(run_until([] { return written != -1 || !fake_host_errors().empty(); }));
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(written, 6);
    EXPECT_LE(now - start, fine(2500));
    old_copy->ops->list_destroy(old_copy);
    edited->ops->list_destroy(edited);
}

// A router that takes the same bytes as its last request for a repeat and
// only acknowledges a repeat: a lost reply costs one ask, after an entry
// read, about a second after the acknowledgement; asked plainly, the ask
// would only be acknowledged.
TEST_F(FaultyRouter, ALostReplyOfARouterThatOnlyAcknowledgesRepeatsCostsOneAsk)
{
    open_quietly();
    script.repeat = Repeat::OnlyAck;
    script.repeat_by_bytes = true;
    out_count = 0;
    script.lose_out = [](int n) { return n == 4; };  // the second put's reply
    ListObject* old_copy = listhelp_new_route_list();
    ListObject* edited = numbered_routes(6);
    written = -1;
    int start = now;
    int handled_before = requests_handled;
    highstate_put_route_data(on_written, edited, old_copy);
    ASSERT_TRUE(run_until([] { return written != -1 || !fake_host_errors().empty(); }));
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(written, 6);
    EXPECT_EQ(routes.size(), 6u);
    EXPECT_LE(now - start, fine(1500));
    EXPECT_EQ(requests_handled - handled_before, 6 + 2);  // the puts, the read, the put again
    old_copy->ops->list_destroy(old_copy);
    edited->ops->list_destroy(edited);
}

// A router that names the slot in its put replies: once two replies showed
// it, a copy of the last reply is known by its slot, so a put after one the
// router had twice goes out at once instead of after a wait for copies, and
// the table is still written right. A router that leaves the slot empty
// gets the wait and the same table.
TEST_F(FaultyRouter, PutRepliesThatNameTheirSlotNeedNoWaitForCopies)
{
    for (bool names_slot : {true, false}) {
        SCOPED_TRACE(names_slot ? "slot named" : "slot left 0");
        fresh();
        open_quietly();
        script.repeat = Repeat::AnswerAgain;
        script.put_names_slot = names_slot;
        // From the third put on, every put reaches the router twice, the
        // second before the reply to the first comes, and the router answers
        // each arrival.
        in_count = 0;
        script.twice_in = [](int n) { return n >= 3; };
        script.twice_ms = 50;
        script.reply_ms = 100;
        ListObject* old_copy = listhelp_new_route_list();
        const int count = 12;
        ListObject* edited = numbered_routes(count);
        written = -1;
        int start = now;
        highstate_put_route_data(on_written, edited, old_copy);
        ASSERT_TRUE(run_until([] { return written != -1 || !fake_host_errors().empty(); }));
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(written, count);
        ASSERT_EQ(routes.size(), size_t(count));
        for (const auto& [index, payload] : routes)
            EXPECT_EQ(payload[8], uint8_t(index + 1)) << "slot " << index;
        // Named: each put takes its reply's time; else most wait a second
        // more for copies.
        if (names_slot) {
            EXPECT_LE(now - start, fine(150) * count);
        } else {
            EXPECT_GE(now - start, fine(1000) * (count - 3));
        }
        old_copy->ops->list_destroy(old_copy);
        edited->ops->list_destroy(edited);
    }
}

// Table writes over a network that doubles and reorders datagrams both
// ways, to routers that answer or handle a repeat again, and name the slot
// in a put reply or not: the whole table is written, once each, and the
// write ends well.
TEST_F(FaultyRouter, DuplicatesAndReorderingNeverEndAWriteNorMixItsTable)
{
    struct Case {
        const char* what;
        Pick twice_in, twice_out, late_out;
    };
    const Case cases[] = {
        {"every third datagram doubled both ways", [](int n) { return n % 3 == 0; },
         [](int n) { return n % 3 == 0; }, none},
        {"every fourth reply late", none, none, [](int n) { return n % 4 == 2; }},
        {"doubled and late", [](int n) { return n % 5 == 0; }, [](int n) { return n % 3 == 1; },
         [](int n) { return n % 4 == 2; }},
    };
    for (const Case& c : cases)
        for (bool names_slot : {true, false})
            for (Repeat repeat : {Repeat::AnswerAgain, Repeat::HandleAgain}) {
                SCOPED_TRACE(std::string(c.what) + (names_slot ? ", slot named" : ", slot left 0") +
                             ", mode " + std::to_string(int(repeat)));
                fresh();
                open_quietly();
                script.repeat = repeat;
                script.put_names_slot = names_slot;
                script.ack_ms = 0;
                script.reply_ms = 250;
                script.twice_in = c.twice_in;
                script.twice_out = c.twice_out;
                script.late_out = c.late_out;
                script.late_ms = 750;
                ListObject* old_copy = listhelp_new_route_list();
                const int count = 12;
                ListObject* edited = numbered_routes(count);
                written = -1;
                highstate_put_route_data(on_written, edited, old_copy);
                ASSERT_TRUE(run_until([] { return written != -1 || !fake_host_errors().empty(); }));
                EXPECT_TRUE(errors().empty());
                EXPECT_EQ(written, count);
                ASSERT_EQ(routes.size(), size_t(count));
                for (const auto& [index, payload] : routes)
                    EXPECT_EQ(payload[8], uint8_t(index + 1)) << "slot " << index;
                run_until([] { return false; });
                EXPECT_TRUE(errors().empty());
                EXPECT_EQ(highstate_get_state(), HIGHSTATE_CONNECTED);
                old_copy->ops->list_destroy(old_copy);
                edited->ops->list_destroy(edited);
            }
}

// Plain accounting of 20 line targets, each with counters of its own,
// through a network that delays every datagram 5 to 35 ms (so they
// overtake one another) and brings 10 % of them twice, both ways, against
// routers that answer a repeat again, handle it again or only acknowledge
// it: every line target shows its own counters, or the walk fails; never
// another's.
TEST_F(FaultyRouter, PlainAccountingThroughReorderingAndDuplicationShowsOnlyOwnCounters)
{
    for (Repeat repeat : {Repeat::AnswerAgain, Repeat::HandleAgain, Repeat::OnlyAck})
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE("mode " + std::to_string(int(repeat)) + ", seed " + std::to_string(seed));
            fresh();
            open_quietly();
            script.repeat = repeat;
            script.transit_ms = 5;
            script.spread_ms = 30;
            script.dup_percent = 10;
            rng.seed(seed);
            ListObject* lines = line_list(LINES);
            ASSERT_TRUE(run_walk(*this, highstate_get_accounting, lines));
            EXPECT_TRUE(errors().empty());
            int position = 0;
            for (ListNode* n = lines->head; n != nullptr; n = n->next, ++position)
                EXPECT_EQ(static_cast<LineTarget*>(n->element)->counters.charge,
                          own_charge(position))
                    << "position " << position;
            lines->ops->list_destroy(lines);
        }
}

// A router that sends its acknowledgement after its reply (50 ms or half a
// second after), with all counters 0: the read and reset ends, each line
// target reset once and shown as 0.
TEST_F(FaultyRouter, ReadAndResetEndsWhenTheRouterAcknowledgesAfterItReplies)
{
    for (int late : {50, 500})
        for (Repeat repeat : {Repeat::AnswerAgain, Repeat::HandleAgain, Repeat::OnlyAck}) {
            SCOPED_TRACE(std::to_string(late) + " ms, mode " + std::to_string(int(repeat)));
            fresh();
            open_quietly();
            for (AccountingCounters& c : counters)
                c = AccountingCounters{};
            script.repeat = repeat;
            script.reply_ms = 0;
            script.ack_ms = late;
            ListObject* lines = line_list(4);
            ASSERT_TRUE(run_walk(*this, highstate_get_acc_reset, lines));
            EXPECT_TRUE(errors().empty());
            int position = 0;
            for (ListNode* n = lines->head; n != nullptr; n = n->next, ++position) {
                EXPECT_EQ(static_cast<LineTarget*>(n->element)->counters.charge, 0u);
                EXPECT_FALSE(highstate_counters_doubtful(position));
                EXPECT_EQ(resets[position], 1) << "position " << position;
            }
            lines->ops->list_destroy(lines);
        }
}

// One close request lost on the way, on a close by the user and on a
// failure that drops the router: the router is free all the same.
TEST_F(FaultyRouter, OneLostCloseRequestLeavesTheRouterFree)
{
    for (bool by_user : {true, false}) {
        SCOPED_TRACE(by_user ? "closed by the user" : "dropped on a refusal");
        fresh();
        open_quietly();
        ASSERT_TRUE(open);
        int closes = 0;
        script.lose_in_if = [&closes](const Bytes& d) {
            return test_frame_code(d) == T_CLOSE_REQUEST && ++closes == 1;
        };
        if (by_user) {
            highstate_close_router();
        } else {
            // A refused setting drops the router with its status.
            RouterSettings settings{};
            highstate_put_router_data(on_done, &settings);
            run_until([] { return !fake_host_errors().empty(); });
        }
        run_until([] { return false; });
        EXPECT_GE(closes, 2);
        EXPECT_FALSE(open);
    }
}

}  // namespace
