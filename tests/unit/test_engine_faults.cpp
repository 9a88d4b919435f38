// The engine against the simulated router's own model (peer/), driven
// in-process on the engine's virtual fine clock, and a network played here
// that loses, delays and duplicates datagrams both ways: each fault picks
// its datagram by what it carries (its code, and the request it answers or
// acknowledges), never by its place in the stream. The router acknowledges
// and answers late (each on its own time), answers a repeated request
// again, handles it again or only acknowledges it, and its line targets
// may count on while it works. Each case names what the user must get: the
// right values, the accepted password, the whole table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>

#include "engine_fixture.h"
#include "list.h"
#include "router.h"
#include "script.h"

namespace {

// What the router does with a request whose number it has had before.
enum class Repeat { AnswerAgain, HandleAgain, OnlyAck };

// One datagram on the wire, with the request it acknowledges or answers
// (a request is its own): what a fault picks it by.
struct Wire {
    Bytes datagram;
    Bytes request;  // header and payload; empty when nothing is known
    uint16_t code() const { return test_frame_code(datagram); }
};
using Match = std::function<bool(const Wire&)>;

// The n-th datagram (from 1) one way that `match` takes; every one when n
// is 0.
struct Pick {
    Match match;
    int n = 1;
    int seen = 0;
};
using Picks = std::vector<Pick>;

// Datagrams from the router held back `ms` more.
struct Late {
    Pick pick;
    int ms;
};

// Whether any pick takes `w`; every pick counts what it matches.
bool picked(Picks& picks, const Wire& w)
{
    bool any = false;
    for (Pick& p : picks)
        if (p.match(w) && (++p.seen == p.n || p.n == 0))
            any = true;
    return any;
}

Match is(uint16_t code)
{
    return [code](const Wire& w) { return w.code() == code; };
}

// The request a datagram belongs to has `code` and a payload `fits` takes.
Match request_is(uint16_t code, std::function<bool(const Bytes& payload)> fits)
{
    return [code, fits](const Wire& w) {
        return w.request.size() >= 4 && test_frame_code(w.request) == code &&
               fits(test_frame_payload(w.request));
    };
}
Match request_is(uint16_t code)
{
    return request_is(code, [](const Bytes&) { return true; });
}

// The accounting request for `position`, a plain read or a reset.
Match accounting_of(bool reset, std::function<bool(int position)> which)
{
    return request_is(MSG_GET_ACCOUNTING_REQUEST, [reset, which](const Bytes& p) {
        return p.size() >= 3 && (p[0] == 0xFF) == reset && which(p[1] << 8 | p[2]);
    });
}
Match read_of(int position)
{
    return accounting_of(false, [position](int at) { return at == position; });
}
Match reset_of(int position)
{
    return accounting_of(true, [position](int at) { return at == position; });
}

// A put into the slots `which` takes.
Match put_of(std::function<bool(int slot)> which)
{
    return request_is(MSG_PUT_ENTRY_REQUEST,
                      [which](const Bytes& p) { return p.size() >= 3 && which(p[1] << 8 | p[2]); });
}
Match put_of(int slot)
{
    return put_of([slot](int at) { return at == slot; });
}

// The acknowledgement, or a reply, of a request `about` takes.
Match ack_of(Match about)
{
    return [about](const Wire& w) { return w.code() == T_ACK && about(w); };
}
Match reply_to(Match about)
{
    return [about](const Wire& w) { return w.code() != T_ACK && about(w); };
}

// A request `about` takes, asked under another number than the first it
// was sent under.
Match renumbered(Match about)
{
    auto first = std::make_shared<int>(-1);
    return [about, first](const Wire& w) {
        if (!about(w))
            return false;
        int number = test_frame_sequence(w.request);
        if (*first < 0)
            *first = number;
        return number != *first;
    };
}

// Everything from the first datagram that `from` takes on.
Match from_then_on(Match from)
{
    auto started = std::make_shared<bool>(false);
    return [from, started](const Wire& w) { return *started || (*started = from(w)); };
}

// Milliseconds on the engine's clock.
int fine(int ms)
{
    return ms / UDP_FINE_TICK_MS;
}

struct Script {
    int ack_ms = 0;    // from a request's arrival to its acknowledgement
    int reply_ms = 0;  // ... to its reply
    Repeat repeat = Repeat::AnswerAgain;
    // The same code and bytes as the last request, under a new number, also
    // count as a repeat.
    bool repeat_by_bytes = false;
    bool put_names_slot = true;  // a put reply names the slot put, or leaves it 0
    // Every counter of every line target grows by this with each request
    // the router handles (its connections go on meanwhile).
    uint32_t count = 0;
    int refuse_settings = 0;  // status of a settings change; 0 taken
    int repeat_late_ms = 0;   // kept replies sent again for a repeat leave this much later
    Picks lose_in;            // datagrams to the router
    Picks lose_out;           // datagrams from the router
    Picks twice_in;           // arrive twice, the copy `twice_ms` later
    Picks twice_out;
    int twice_ms = 250;
    std::vector<Late> late_out;
    // A network that reorders and doubles at random, both ways: every
    // datagram takes transit_ms plus up to spread_ms, and dup_percent of
    // them arrive twice, the copy on a time of its own (seeded).
    int transit_ms = 0;
    int spread_ms = 0;
    int dup_percent = 0;
};

constexpr const char* PASSWORD = "secret";
constexpr int LINES = 20;

// The charge the router counts for the line target at `position`.
uint32_t own_charge(int position)
{
    return uint32_t(100 * (position + 1) + 1);
}

// The router's model with 20 line targets, each with a charge of its own
// (`base` more: near 2^32 it wraps as the router counts on).
PeerRouter new_router(uint32_t address, uint32_t base = 0)
{
    std::string text = "router r1\naddress " + wire_dotted(address) +
                       "\nhw 00:a0:f9:00:00:01\npassword " + PASSWORD + "\n";
    for (int i = 0; i < LINES; ++i)
        text += "line " + std::to_string(i) + " host=10.1.1." + std::to_string(i + 1) +
                " counters=" + std::to_string(uint32_t(own_charge(i) + base)) + ",0,0,0,0,0,0\n";
    PeerScript parsed;
    std::string why;
    EXPECT_TRUE(script_parse(text, &parsed, &why)) << why;
    PeerRouter router = parsed.routers.at(0);
    router_start(router);
    return router;
}

class FaultyRouter : public EngineFixture {
public:
    Script script;
    PeerRouter router;
    // What the router's events told.
    int resets[LINES] = {};
    uint32_t cleared[LINES] = {};  // charge units its resets cleared, together
    int repeats_seen = 0;
    // The clock and what is on the way.
    int now = 0;       // fine ticks
    int clock_ms = 0;  // the world's time, as the last event was handled
    std::mt19937 rng;
    std::multimap<int, std::function<void()>> due;  // ms: a delivery or a router's timer
    std::map<uint16_t, Bytes> numbered;             // number: the engine's request under it
    uint16_t last_number = 0;                       // the engine's last numbered datagram

    // The program around the router: its datagrams go onto the network, its
    // timers onto the world's clock.
    struct Host : PeerHost {
        FaultyRouter* world = nullptr;
        void send(uint32_t, uint32_t, const Bytes& datagram, int delay_ms) override
        {
            world->leave_router(datagram, delay_ms);
        }
        void event(const PeerRouter&, const std::string& text) override { world->told(text); }
        void changed() override {}
        void after(int delay_ms, std::function<void()> fn) override
        {
            world->due.emplace(world->clock_ms + delay_ms, std::move(fn));
        }
        bool ensure_address(uint32_t, int) override { return true; }
        std::string save_image(const PeerRouter&) override { return ""; }
    } host;

    void SetUp() override { fresh(); }

    // A new engine, network and router: each case of a table starts here.
    void fresh()
    {
        EngineFixture::SetUp();
        script = Script{};
        router = new_router(ip1());
        host.world = this;
        std::fill(std::begin(resets), std::end(resets), 0);
        std::fill(std::begin(cleared), std::end(cleared), 0u);
        repeats_seen = 0;
        now = clock_ms = 0;
        rng.seed(1);
        due.clear();
        numbered.clear();
        last_number = 0;
    }

    bool held() const { return router.holder != 0; }
    // Routes the router holds, each where the table put it (slot i: 10.i+1.0.0).
    size_t routes_in_place() const
    {
        size_t n = 0;
        for (size_t i = 0; i < router.routes.size(); ++i) {
            if (!router.routes[i].used)
                continue;
            EXPECT_EQ(router.routes[i].match, (10u << 24) | uint32_t(i + 1) << 16) << "slot " << i;
            ++n;
        }
        return n;
    }

    void told(const std::string& text)
    {
        int position = 0;
        unsigned charge = 0;
        if (std::sscanf(text.c_str(), "reported reset position=%d counters=%u", &position,
                        &charge) == 2 &&
            position >= 0 && position < LINES) {
            ++resets[position];
            cleared[position] += charge;
        }
        if (text.rfind("repeat ", 0) == 0 || text.rfind("asked again ", 0) == 0)
            ++repeats_seen;
    }

    // Milliseconds one datagram spends on the way.
    int transit()
    {
        if (script.spread_ms <= 0)
            return script.transit_ms;
        return script.transit_ms + int(rng() % unsigned(script.spread_ms + 1));
    }

    // Sends `d` on its way, at `at` ms at the earliest, to `arrive`.
    void post(int at, const Bytes& d, bool twice, void (FaultyRouter::*arrive)(const Bytes&))
    {
        due.emplace(at + transit(), [this, d, arrive] { (this->*arrive)(d); });
        if (twice)
            due.emplace(at + script.twice_ms, [this, d, arrive] { (this->*arrive)(d); });
        if (script.dup_percent > 0 && int(rng() % 100u) < script.dup_percent)
            due.emplace(at + transit(), [this, d, arrive] { (this->*arrive)(d); });
    }

    // The request a datagram of the router acknowledges or answers.
    Bytes answered(const Bytes& d) const
    {
        if (test_frame_code(d) == T_ACK) {
            Bytes p = test_frame_payload(d);
            auto it = p.size() >= 2 ? numbered.find(uint16_t(p[0] << 8 | p[1])) : numbered.end();
            return it == numbered.end() ? Bytes{} : it->second;
        }
        for (auto t = router.taken.rbegin(); t != router.taken.rend(); ++t) {
            if (router.replying_to == t->id)
                return t->datagram;
            if (router.replying_to == 0)
                for (const PeerRequestRecord::Reply& r : t->replies)
                    if (r.datagram == d)
                        return t->datagram;
        }
        return {};
    }

    // The router sends; the network decides when (or whether) it arrives.
    void leave_router(const Bytes& d, int delay_ms)
    {
        Wire w{d, answered(d)};
        if (picked(script.lose_out, w))
            return;
        int at = clock_ms + delay_ms;
        for (Late& late : script.late_out)
            if (late.pick.match(w) && (++late.pick.seen == late.pick.n || late.pick.n == 0))
                at += late.ms;
        post(at, d, picked(script.twice_out, w), &FaultyRouter::reach_engine);
    }

    void reach_engine(const Bytes& d)
    {
        ASSERT_TRUE(r1->send_to(TEST_NET_WORKSTATION_IP, d));
        fake_host_pump(0);
    }

    // The engine sends; the network decides when (or whether) it arrives.
    void leave_engine(const Bytes& d)
    {
        uint16_t code = test_frame_code(d);
        if (code != T_ACK && test_frame_sequence(d) != 0) {
            numbered[test_frame_sequence(d)] = d;
            last_number = test_frame_sequence(d);
        }
        Wire w{d, code == T_ACK ? Bytes{} : d};
        if (picked(script.lose_in, w))
            return;
        post(clock_ms, d, picked(script.twice_in, w), &FaultyRouter::reach_router);
    }

    // A datagram reaches the router, which behaves as the script says now.
    void reach_router(const Bytes& d)
    {
        PeerKnobs& k = router.knobs;
        int first = std::min(script.ack_ms, script.reply_ms);
        k.ack_delay_ms = first;
        k.ack_late_ms = script.ack_ms - first;
        k.delay_ms = script.reply_ms - first;
        constexpr PeerRepeatMode MODES[] = {REPEAT_ANSWER, REPEAT_PROCESS, REPEAT_ACK_ONLY};
        k.repeat = MODES[int(script.repeat)];
        k.repeat_same_number = !script.repeat_by_bytes;
        k.put_names_slot = script.put_names_slot;
        k.count = script.count;
        k.repeat_late_ms = script.repeat_late_ms;
        k.status[STATUS_KIND_ROUTER_DATA] = script.refuse_settings;
        Bytes payload = test_frame_payload(d);
        PeerInput in{
            TEST_NET_WORKSTATION_IP, ip1(),         0, test_frame_code(d), test_frame_sequence(d),
            payload.data(),          payload.size()};
        router_receive(router, host, in);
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

    // What is due by the present fine tick happens, in the order it falls
    // due, until nothing more is.
    void exchange()
    {
        int limit = now * UDP_FINE_TICK_MS;
        for (;;) {
            for (const TestDatagram& d : r1->drain(0))
                leave_engine(d.bytes);
            if (due.empty() || due.begin()->first > limit)
                return;
            auto next = due.begin();
            clock_ms = std::max(clock_ms, next->first);
            std::function<void()> fn = std::move(next->second);
            due.erase(next);
            fn();
        }
    }

    // Runs the world until `done` holds or `seconds` have passed.
    bool run_until(const std::function<bool()>& done, int seconds = 60)
    {
        exchange();
        for (int i = 0; i < seconds * UDP_FINE_PER_TICK && !done(); ++i)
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
        return run_until(
            [&] {
                if (asked_at < 0 && !seen().opens.empty())
                    asked_at = now;
                if (!answered && !seen().opens.empty() && seen().opens[0].kind == OPEN_PASSWORD &&
                    now >= asked_at + fine(typing_ms)) {
                    answered = true;
                    highstate_send_password(nullptr, seen().opens[0].seq, typed,
                                            seen().opens[0].seed);
                }
                return highstate_get_state() == HIGHSTATE_CONNECTED || !errors().empty() ||
                       (!seen().opens.empty() && seen().opens.back().kind == OPEN_REFUSED);
            },
            300);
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
    // as told.
    void open_counting(Repeat repeat, uint32_t count)
    {
        fresh();
        open_quietly();
        script.repeat = repeat;
        script.count = count;
    }
};

// A read and reset whose first line target's reset may reach the router
// twice: what the router does with the repeat, whether its line targets
// count meanwhile, and what the first line target must then show.
struct ResetTwiceCase {
    Repeat repeat;
    uint32_t count;
    int resets;
    bool doubtful;
};

std::string describe(const ResetTwiceCase& c)
{
    return "mode " + std::to_string(int(c.repeat)) + ", counting " + std::to_string(c.count);
}

// The router's first `n` line targets, as a table read gives them: the
// walk reads their names again at its end.
ListObject* line_list(int n)
{
    ListObject* list = listhelp_new_line_list();
    for (int i = 0; i < n; ++i) {
        auto* line = static_cast<LineTarget*>(myutil_malloc(sizeof(LineTarget)));
        myutil_copy_text(line->host, ("10.1.1." + std::to_string(i + 1)).c_str());
        line->index = i;
        list->ops->list_append(list, line);
    }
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

// Routes 10.1.0.0, 10.2.0.0, ... through one gateway, in the router.
void add_numbered_routes(PeerRouter& router, int count)
{
    for (int i = 0; i < count; ++i) {
        PeerRoute r;
        r.used = true;
        r.mask = 0xFFFF0000u;
        r.match = (10u << 24) | uint32_t(i + 1) << 16;
        r.gateway = (10u << 24) | (77u << 16) | 1u;
        router.routes.push_back(r);
    }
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
    return world.run_until([] { return handed_back != nullptr || !fake_host_errors().empty(); },
                           600);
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
        Picks lose_out;
        bool some_doubtful;
    };
    const Case cases[] = {
        {"0.3 s late, answers repeats again", 300, 300, Repeat::AnswerAgain, 4, {}, false},
        {"0.5 s late, answers repeats again", 500, 500, Repeat::AnswerAgain, 4, {}, false},
        {"0.2 s late, handles repeats again", 200, 200, Repeat::HandleAgain, 4, {}, false},
        {"0.25 s late, handles repeats again", 250, 250, Repeat::HandleAgain, 4, {}, false},
        {"50 ms, 20 line targets", 50, 50, Repeat::AnswerAgain, 20, {}, false},
        // The acknowledgement of the first reset is lost: the router has it
        // twice under one number and answers with the reply it kept.
        {"lost acknowledgement, kept reply",
         250,
         250,
         Repeat::AnswerAgain,
         4,
         {{ack_of(reset_of(0))}},
         false},
        // ... and the reply too: the kept reply comes with the repeat.
        {"lost acknowledgement and reply, kept reply",
         250,
         250,
         Repeat::AnswerAgain,
         4,
         {{ack_of(reset_of(0))}, {reply_to(reset_of(0))}},
         false},
        // A router that resets again: the second reply is below the plain read.
        {"lost acknowledgement and reply, handled again",
         250,
         250,
         Repeat::HandleAgain,
         4,
         {{ack_of(reset_of(0))}, {reply_to(reset_of(0))}},
         true},
        // Its reply comes after the reset went out again: the router reset
        // twice, and the second reply, below the first, says so.
        {"lost acknowledgement, handled again",
         250,
         500,
         Repeat::HandleAgain,
         4,
         {{ack_of(reset_of(0))}},
         true},
        // The reply is lost and a repeat only acknowledged: asked anew, the
        // router resets again, and the walk goes on.
        {"lost reply, repeats only acknowledged",
         250,
         250,
         Repeat::OnlyAck,
         4,
         {{reply_to(reset_of(0))}},
         true},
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
        script.count = 1;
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
            EXPECT_EQ(routes_in_place(), 6u);
            old_copy->ops->list_destroy(old_copy);
            edited->ops->list_destroy(edited);

            done_status = -1;
            highstate_set_password(on_done, "fresh", PASSWORD, 0);
            ASSERT_TRUE(run_until([] { return done_status != -1 || !fake_host_errors().empty(); }));
            EXPECT_TRUE(errors().empty());
            EXPECT_EQ(done_status, 0);
            EXPECT_EQ(router.password, "fresh");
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
    script.lose_in = {{read_of(2)}};
    script.twice_out = {{ack_of(read_of(0))}, {reply_to(read_of(1))}};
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
        Picks lose_out;
    };
    const Case cases[] = {
        {"the second reply lost", {{reply_to(read_of(1))}}},
        {"acknowledgements and replies lost here and there",
         {{ack_of(read_of(1))},
          {reply_to(read_of(2))},
          {reply_to(read_of(2)), 2},
          {ack_of(read_of(4))},
          {reply_to(read_of(5))}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        open_quietly();
        script.repeat = Repeat::OnlyAck;
        script.repeat_by_bytes = true;
        script.lose_out = c.lose_out;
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
    script.lose_in = {{reset_of(0)}};
    script.twice_out = {{reply_to(read_of(0))}};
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
// which it might handle again. Every counter is read and reset once. The
// open was answered at once: those quick replies must not cut the wait for
// the first accounting reply.
TEST_F(FaultyRouter, ASteadySlowRouterWhoseTimersRunLateNowAndThenGetsNoRepeat)
{
    for (Repeat repeat : {Repeat::AnswerAgain, Repeat::HandleAgain, Repeat::OnlyAck}) {
        SCOPED_TRACE("mode " + std::to_string(int(repeat)));
        fresh();
        open_quietly();
        script.ack_ms = 300;
        script.reply_ms = 2500;
        script.late_out = {
            {{ack_of(accounting_of(false, [](int at) { return at % 3 == 1; })), 0}, 150},
            {{ack_of(accounting_of(true, [](int at) { return at % 3 == 2; })), 0}, 150},
            {{reply_to(accounting_of(true, [](int at) { return at % 2 == 1; })), 0}, 400},
        };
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
// goes out twice on a network that doubles nothing; the router answers in
// 1.9 s. A router that handles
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
        open_counting(c.repeat, c.count);
        script.reply_ms = 1900;
        script.late_out = {{{ack_of(reset_of(0))}, 1800}};
        expect_reset_of_two(*this, c.resets, c.doubtful);
        EXPECT_GE(repeats_seen, 1);
    }
}

// The acknowledgement of the first line target's reset is lost, so the
// reset goes out again, and the router's answer to the second arrival is
// lost too. A router that handled the repeat reset twice, and what it
// counted between the two is gone; nothing the program saw tells it from
// one that answered the repeat with its kept reply or only acknowledged
// it: the line target is shown as a lower bound. When the answer to the
// repeat comes, it settles the case.
TEST_F(FaultyRouter, AResetRepeatedWhoseAnswerToTheRepeatIsLostIsALowerBound)
{
    struct Case {
        Repeat repeat;
        bool answer_lost;
        int resets;
        bool doubtful;
    };
    const Case cases[] = {
        {Repeat::HandleAgain, true, 2, true},   {Repeat::AnswerAgain, true, 1, true},
        {Repeat::OnlyAck, false, 1, true},      {Repeat::HandleAgain, false, 2, true},
        {Repeat::AnswerAgain, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(int(c.repeat)) +
                     (c.answer_lost ? ", answer to the repeat lost" : ""));
        open_counting(c.repeat, 1);
        script.lose_out = {{ack_of(reset_of(0))}};
        if (c.answer_lost)
            script.lose_out.push_back({reply_to(reset_of(0)), 2});
        expect_reset_of_two(*this, c.resets, c.doubtful);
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
        // The read's acknowledgement comes twice, so the network is known to
        // double.
        script.twice_out = {{ack_of(read_of(0))}};
        script.twice_in = {{reset_of(0)}};
        script.twice_ms = 0;
        script.repeat = repeat;
        script.count = 1;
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
        open_counting(c.repeat, c.count);
        // The read's acknowledgement comes twice (the network is known to
        // double), and the first reply to the reset is held back.
        script.twice_out = {{ack_of(read_of(0))}};
        script.twice_in = {{reset_of(0)}};
        script.twice_ms = 0;
        script.late_out = {{{reply_to(reset_of(0))}, 100}};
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
        script.twice_out = {{ack_of(read_of(0))}};
        script.twice_in = {{reset_of(0)}};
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
        Picks lose_out;
    };
    const Match change = request_is(MSG_SET_PASSWORD_REQUEST);
    const Case cases[] = {
        {"0.2 s router", Repeat::HandleAgain, {}},
        {"lost acknowledgement, answered again", Repeat::AnswerAgain, {{ack_of(change)}}},
        {"lost acknowledgement, handled again", Repeat::HandleAgain, {{ack_of(change)}}},
        {"lost acknowledgement and reply, handled again",
         Repeat::HandleAgain,
         {{ack_of(change)}, {reply_to(change)}}},
        {"lost reply, repeats only acknowledged", Repeat::OnlyAck, {{reply_to(change)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        open_quietly();
        script.ack_ms = 250;
        script.reply_ms = 250;
        script.repeat = c.repeat;
        script.lose_out = c.lose_out;
        done_status = -1;
        highstate_set_password(on_done, "fresh", PASSWORD, 0);
        ASSERT_TRUE(run_until([] { return done_status != -1 || !fake_host_errors().empty(); }));
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(done_status, 0);
        EXPECT_EQ(router.password, "fresh");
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
    script.lose_out = {{ack_of(request_is(MSG_SET_PASSWORD_REQUEST))}};
    highstate_set_password(on_done, "fresh", "guess", 0);
    ASSERT_TRUE(run_until([] { return !fake_host_errors().empty(); }));
    EXPECT_EQ(errors(), (std::vector<int>{STATUS_WRONG_PASSWORD}));
    EXPECT_EQ(router.password, PASSWORD);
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
        Picks lose_out;
        Picks twice_in;
        bool repeat_by_bytes = false;
        std::vector<Late> late_out = {};
        int typing_ms = 0;
    };
    const Pick acceptance = {is(T_OPEN_REPLY)};
    const Pick challenge = {is(T_PASSWORD_REQUEST)};
    const Case cases[] = {
        {"replies after 2 s", 2000, Repeat::AnswerAgain, {}, {}},
        {"replies after 2.5 s, handles repeats", 2500, Repeat::HandleAgain, {}, {}},
        {"replies after 3.5 s, handles repeats", 3500, Repeat::HandleAgain, {}, {}},
        {"replies after 5 s, answers repeats", 5000, Repeat::AnswerAgain, {}, {}},
        {"acceptance lost, repeats only acknowledged", 0, Repeat::OnlyAck, {acceptance}, {}},
        {"acceptance lost, repeats answered again", 0, Repeat::AnswerAgain, {acceptance}, {}},
        {"the open arrives twice", 500, Repeat::HandleAgain, {}, {{is(T_OPEN_REQUEST)}}},
        {"the password arrives twice", 500, Repeat::HandleAgain, {}, {{is(T_PASSWORD_REPLY)}}},
        // The challenge is lost, and the router takes the open asked again
        // for the one it had.
        {"challenge lost, the open asked again only acknowledged",
         0,
         Repeat::OnlyAck,
         {challenge},
         {},
         true},
        // The first challenge comes after the second.
        {"the open arrives twice, its challenges overtake one another",
         0,
         Repeat::HandleAgain,
         {},
         {{is(T_OPEN_REQUEST)}},
         false,
         {{challenge, 500}},
         1000},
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
        ASSERT_TRUE(open_with(PASSWORD, c.typing_ms));
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(highstate_get_state(), HIGHSTATE_CONNECTED);
        EXPECT_TRUE(held());
        for (const OpenReply& r : seen().opens)
            EXPECT_NE(r.kind, OPEN_REFUSED);
    }
}

// Through a link that reorders by 0.2 to 2 s and brings a tenth of the
// datagrams twice, against a router that handles a repeated request again:
// an open that reached the router twice drew two challenges, and a refusal
// of the answer to the one replaced is not the last word while a later
// challenge can still be answered. The right password is accepted, and a
// wrong one is still refused.
TEST_F(FaultyRouter, TheRightPasswordIsAcceptedThroughReorderingThatDoublesTheOpen)
{
    for (const char* typed : {PASSWORD, "wrong"})
        // Seed 108 needs the doubt about the open answered before to hold
        // until the next open is answered, past an open asked again.
        for (uint32_t seed = 1; seed <= 110; ++seed) {
            SCOPED_TRACE(std::string(typed) + ", seed " + std::to_string(seed));
            fresh();
            rng.seed(seed);
            script.repeat = Repeat::HandleAgain;
            script.transit_ms = 200;
            script.spread_ms = 1800;
            script.dup_percent = 10;
            ASSERT_TRUE(open_with(typed));
            bool right = typed == std::string(PASSWORD);
            EXPECT_TRUE(errors().empty());
            EXPECT_EQ(highstate_get_state(), right ? HIGHSTATE_CONNECTED : HIGHSTATE_IDLE);
            ASSERT_FALSE(seen().opens.empty());
            EXPECT_EQ(seen().opens.back().kind, right ? OPEN_ACCEPTED : OPEN_REFUSED);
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
        script.lose_out = {{is(T_OPEN_REPLY)}};  // the acceptance
        ASSERT_TRUE(open_with(PASSWORD));
        ASSERT_EQ(highstate_get_state(), HIGHSTATE_CONNECTED);

        // The replies of the second and the fifth put are lost.
        script.lose_out = {{reply_to(put_of(1))}, {reply_to(put_of(4))}};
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
// when the password's answer, acknowledged, is overdue (no protocol
// violation), and the router, which may hold this station, gets the close
// request.
TEST_F(FaultyRouter, ARouterThatStopsAnsweringIsToldTheEnd)
{
    // Everything from the router from its acceptance on is lost.
    script.lose_out = {{from_then_on(is(T_OPEN_REPLY)), 0}};
    ASSERT_TRUE(open_with(PASSWORD));
    EXPECT_EQ(errors(), (std::vector<int>{STATUS_TIMEOUT}));
    EXPECT_EQ(highstate_get_state(), HIGHSTATE_IDLE);
    EXPECT_FALSE(held()) << "the close request reached the router";
}

// A lost reply and then a lost acknowledgement, from a router that replies
// at once: the reply to the put asked again came as soon as it was asked,
// so the first was lost, not late, and the next put is repeated after the
// router's own time, not after a wait backed off to two seconds. (A lost
// reply of the next put is asked for after the backed-off wait: a reply to a
// request asked again is no sample of the router's time.)
TEST_F(FaultyRouter, AReplyLostAfterAnotherIsAskedForAgainAsSoon)
{
    open_quietly();
    script.repeat = Repeat::AnswerAgain;
    // The reply to the second put and the acknowledgement of the third.
    script.lose_out = {{reply_to(put_of(1))}, {ack_of(put_of(2))}};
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
    script.lose_out = {{reply_to(put_of(1))}};
    ListObject* old_copy = listhelp_new_route_list();
    ListObject* edited = numbered_routes(6);
    written = -1;
    int start = now;
    uint64_t taken_before = router.taken_count;
    highstate_put_route_data(on_written, edited, old_copy);
    ASSERT_TRUE(run_until([] { return written != -1 || !fake_host_errors().empty(); }));
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(written, 6);
    EXPECT_EQ(routes_in_place(), 6u);
    EXPECT_LE(now - start, fine(1500));
    EXPECT_EQ(router.taken_count - taken_before, 6u + 2);  // the puts, the read, the put again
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
        script.twice_in = {{put_of([](int slot) { return slot >= 2; }), 0}};
        script.twice_ms = 50;
        script.reply_ms = 100;
        ListObject* old_copy = listhelp_new_route_list();
        const int count = 12;
        ListObject* edited = numbered_routes(count);
        written = -1;
        int start = now;
        highstate_put_route_data(on_written, edited, old_copy);
        ASSERT_TRUE(run_until([] { return written != -1 || !fake_host_errors().empty(); }, 300));
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(written, count);
        EXPECT_EQ(routes_in_place(), size_t(count));
        // Named: each put takes its reply's time; else most wait until no
        // copy can still come.
        if (names_slot) {
            EXPECT_LE(now - start, fine(150) * count);
        } else {
            EXPECT_GE(now - start, fine(HIGHSTATE_COPY_BOUND_MS) * (count - 3));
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
        Picks twice_in, twice_out;
        std::vector<Late> late_out;
    };
    auto every = [](int step, int first) {
        return [step, first](int slot) { return slot % step == first; };
    };
    const Case cases[] = {
        {"puts and what answers them doubled here and there",
         {{put_of(every(3, 2)), 0}},
         {{ack_of(put_of(every(3, 1))), 0}, {reply_to(put_of(every(3, 2))), 0}},
         {}},
        {"every other reply late", {}, {}, {{{reply_to(put_of(every(2, 0))), 0}, 750}}},
        {"doubled and late",
         {{put_of(every(5, 4)), 0}},
         {{ack_of(put_of(every(3, 0))), 0}, {reply_to(put_of(every(3, 1))), 0}},
         {{{reply_to(put_of(every(4, 1))), 0}, 750}}},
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
                ListObject* old_copy = listhelp_new_route_list();
                const int count = 12;
                ListObject* edited = numbered_routes(count);
                written = -1;
                highstate_put_route_data(on_written, edited, old_copy);
                ASSERT_TRUE(
                    run_until([] { return written != -1 || !fake_host_errors().empty(); }, 600));
                EXPECT_TRUE(errors().empty());
                EXPECT_EQ(written, count);
                EXPECT_EQ(routes_in_place(), size_t(count));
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
            for (PeerLine& line : router.lines)
                std::fill(std::begin(line.counters), std::end(line.counters), 0u);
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

// Four close requests lost on the way, on a close by the user and on a
// failure that drops the router: the router is free all the same.
TEST_F(FaultyRouter, FourLostCloseRequestsLeaveTheRouterFree)
{
    for (bool by_user : {true, false}) {
        SCOPED_TRACE(by_user ? "closed by the user" : "dropped on a refusal");
        fresh();
        open_quietly();
        ASSERT_TRUE(held());
        script.lose_in = {{is(T_CLOSE_REQUEST), 1},
                          {is(T_CLOSE_REQUEST), 2},
                          {is(T_CLOSE_REQUEST), 3},
                          {is(T_CLOSE_REQUEST), 4}};
        if (by_user) {
            highstate_close_router();
        } else {
            // A refused setting drops the router with its status.
            script.refuse_settings = STATUS_WRONG_PASSWORD;
            RouterSettings settings{};
            highstate_put_router_data(on_done, &settings);
            run_until([] { return !fake_host_errors().empty(); });
        }
        run_until([] { return false; });
        EXPECT_GE(script.lose_in[0].seen, 5) << "close requests sent";
        EXPECT_FALSE(held());
    }
}

// Counters wrap at 2^32, as a busy line's byte counters do within days: a
// counter that wraps between the plain read and the reset has grown, not
// fallen, so the reset is exact, whatever the router does with repeats.
TEST_F(FaultyRouter, ACounterThatWrapsBetweenTheReadAndTheResetIsExact)
{
    for (Repeat repeat : {Repeat::AnswerAgain, Repeat::HandleAgain, Repeat::OnlyAck}) {
        SCOPED_TRACE(int(repeat));
        fresh();
        // The plain read of the first line target shows 2^32 - 2, its reset 1.
        router = new_router(ip1(), uint32_t(0xFFFFFFFEu - 3u - own_charge(0)));
        open_quietly();
        script.repeat = repeat;
        script.count = 3;
        expect_reset_of_two(*this, 1, false);
        EXPECT_EQ(cleared[0], 1u);
    }
}

ListObject* tables_read[3] = {};
void on_tables(ListObject* lines, ListObject* routes, ListObject* filters)
{
    tables_read[0] = lines;
    tables_read[1] = routes;
    tables_read[2] = filters;
}

// A copy of an entry reply names its table and entry, so however late it
// comes, it answers nothing: the read of the three tables ends whole, and
// never with a protocol violation, whichever reply comes again and when.
TEST_F(FaultyRouter, ALateCopyOfAnEntryReplyNeverEndsTheTableRead)
{
    constexpr int ROUTES = 6;
    constexpr uint8_t ROUTE_TABLE = 0xF0;
    for (int late_ms : {400, 3000, 9000})
        for (uint8_t table : {uint8_t(0xFF), ROUTE_TABLE})
            for (int which : {1, 2, ROUTES}) {
                SCOPED_TRACE("table " + std::to_string(table) + ", reply " + std::to_string(which) +
                             " again " + std::to_string(late_ms) + " ms");
                fresh();
                add_numbered_routes(router, ROUTES);
                open_quietly();
                script.reply_ms = 100;
                script.twice_out = {
                    {reply_to(request_is(MSG_GET_ENTRY_REQUEST,
                                         [table](const Bytes& p) { return p.at(0) == table; })),
                     which}};
                script.twice_ms = late_ms;
                std::fill(std::begin(tables_read), std::end(tables_read), nullptr);
                interface_load_config(ROUTES, ROUTES, 2, on_tables);
                ASSERT_TRUE(run_until(
                    [] { return tables_read[0] != nullptr || !fake_host_errors().empty(); }));
                EXPECT_TRUE(errors().empty());
                ASSERT_NE(tables_read[1], nullptr);
                EXPECT_EQ(tables_read[0]->count, ROUTES);
                EXPECT_EQ(tables_read[1]->count, ROUTES);
                run_until([] { return false; });
                EXPECT_TRUE(errors().empty());
                for (ListObject* l : tables_read)
                    l->ops->list_destroy(l);
            }
}

ListObject* read_back = nullptr;
void on_read(ListObject* l)
{
    read_back = l;
}

// A copy of an entry reply of the registration before, come late, answers
// nothing in the next one, whichever table is read then: the read ends
// whole, never with a protocol violation.
TEST_F(FaultyRouter, ALateCopyOfAnEntryReplyOfTheRegistrationBeforeIsDropped)
{
    constexpr int ROUTES = 6;
    for (int late_ms : {2000, 3000, 4000})
        for (int which : {1, ROUTES}) {
            SCOPED_TRACE("route reply " + std::to_string(which) + " again " +
                         std::to_string(late_ms) + " ms");
            fresh();
            add_numbered_routes(router, ROUTES);
            open_quietly();
            script.reply_ms = 100;
            script.twice_out = {
                {reply_to(request_is(MSG_GET_ENTRY_REQUEST,
                                     [](const Bytes& p) { return p.at(0) == 0xF0; })),
                 which}};
            script.twice_ms = late_ms;
            read_back = nullptr;
            highstate_get_route_data(on_read, ROUTES);
            ASSERT_TRUE(run_until([] { return read_back != nullptr; }));
            read_back->ops->list_destroy(read_back);
            highstate_close_router();
            ASSERT_TRUE(open_with(PASSWORD));
            ASSERT_EQ(highstate_get_state(), HIGHSTATE_CONNECTED);
            read_back = nullptr;
            highstate_get_line_data(on_read, LINES);
            ASSERT_TRUE(
                run_until([] { return read_back != nullptr || !fake_host_errors().empty(); }));
            EXPECT_TRUE(errors().empty());
            ASSERT_NE(read_back, nullptr);
            EXPECT_EQ(read_back->count, LINES);
            read_back->ops->list_destroy(read_back);
        }
}

// A router that acknowledges a request 2.5 s after it answers it, and only
// acknowledges a repeat, on a network that loses nothing: the back-off grows
// until the acknowledgements come, the replies are taken, and every line
// target shows its own counters, exact. The same with a router that answers
// repeats again or handles them again. Before the acknowledgement time is
// learned, the first reset goes out again after its reply came: a router
// that handles it again resets twice, and that line target alone is marked
// "at least". So is it when the router only acknowledges the repeat: to the
// program that looks like a second reset whose reply was lost.
TEST_F(FaultyRouter, ARouterThatAcknowledgesSecondsLateIsServed)
{
    for (bool reset : {false, true})
        for (Repeat repeat : {Repeat::OnlyAck, Repeat::AnswerAgain, Repeat::HandleAgain}) {
            SCOPED_TRACE(std::string(reset ? "read and reset" : "plain") + ", mode " +
                         std::to_string(int(repeat)));
            fresh();
            open_quietly();
            script.repeat = repeat;
            script.reply_ms = 0;
            script.ack_ms = 2500;
            script.count = 1;
            constexpr int N = 6;
            ListObject* lines = line_list(N);
            handed_back = nullptr;
            (reset ? highstate_get_acc_reset : highstate_get_accounting)(on_lines, lines);
            ASSERT_TRUE(run_until(
                [] { return handed_back != nullptr || !fake_host_errors().empty(); }, 300));
            EXPECT_TRUE(errors().empty());
            int position = 0;
            for (ListNode* n = lines->head; n != nullptr; n = n->next, ++position) {
                uint32_t charge = static_cast<LineTarget*>(n->element)->counters.charge;
                bool twice = reset && resets[position] > 1;
                bool unanswered_repeat = reset && repeat == Repeat::OnlyAck && position == 0;
                EXPECT_EQ(highstate_counters_doubtful(position) != 0, twice || unanswered_repeat)
                    << "position " << position;
                if (twice) {
                    EXPECT_EQ(repeat, Repeat::HandleAgain);
                    EXPECT_EQ(position, 0);
                } else if (unanswered_repeat) {
                    EXPECT_EQ(resets[position], 1);
                    EXPECT_GE(charge, own_charge(position));
                    EXPECT_LE(charge, cleared[position]);
                } else if (reset) {
                    EXPECT_EQ(resets[position], 1) << "position " << position;
                    EXPECT_EQ(charge, cleared[position]) << "position " << position;
                } else {
                    EXPECT_GE(charge, own_charge(position)) << "position " << position;
                    EXPECT_LT(charge, own_charge(position) + 100) << "position " << position;
                }
            }
            lines->ops->list_destroy(lines);
        }
}

// The acknowledgement of the second position's read is lost, the request
// goes out again, and the router's answer to the repeat (its kept reply, or
// a new one) comes seconds late, while later positions are read: no line
// target ever shows another's counters; a reset one shows what its reset
// cleared, or is marked where the router may have reset it twice.
TEST_F(FaultyRouter, ALateAnswerToARepeatIsNeverTakenForAnothersReply)
{
    for (bool reset : {false, true})
        for (int late_ms : {2000, 3000, 4000, 6000})
            for (Repeat repeat : {Repeat::AnswerAgain, Repeat::HandleAgain}) {
                SCOPED_TRACE(std::string(reset ? "reset, " : "plain, ") + std::to_string(late_ms) +
                             " ms, mode " + std::to_string(int(repeat)));
                fresh();
                open_quietly();
                script.repeat = repeat;
                script.count = 1;
                script.reply_ms = 200;
                script.lose_out = {{ack_of(read_of(1))}};
                script.late_out = {{{reply_to(read_of(1)), 2}, late_ms}};
                ListObject* lines = line_list(LINES);
                ASSERT_TRUE(run_walk(
                    *this, reset ? highstate_get_acc_reset : highstate_get_accounting, lines));
                EXPECT_TRUE(errors().empty());
                int position = 0;
                for (ListNode* n = lines->head; n != nullptr; n = n->next, ++position) {
                    uint32_t charge = static_cast<LineTarget*>(n->element)->counters.charge;
                    EXPECT_GE(charge, own_charge(position)) << "position " << position;
                    EXPECT_LT(charge, own_charge(position) + 100) << "position " << position;
                    if (reset && !highstate_counters_doubtful(position)) {
                        EXPECT_EQ(charge, cleared[position]) << "position " << position;
                        EXPECT_EQ(resets[position], 1) << "position " << position;
                    }
                }
                lines->ops->list_destroy(lines);
            }
}

// The reply to the first line target's reset is lost, and the router
// answers every repeat under the reset's number with the reply it kept,
// seconds late: the reset is asked again under a new number, which the
// router handles as a new reset. Unless both resets' replies are seen and
// told apart, that line target can only show a lower bound of what was
// cleared: never one reset's reply as exact, whichever of the two replies
// comes first or alone.
TEST_F(FaultyRouter, AResetAskedAgainUnderANewNumberIsExactOnlyWhenResetOnce)
{
    int renumbered_resets = 0;
    for (int late_ms : {4000, 6000})
        for (int lost : {1, 2})
            for (bool lose_second : {false, true}) {
                SCOPED_TRACE(std::to_string(late_ms) + " ms, " + std::to_string(lost) + " lost" +
                             (lose_second ? ", the second reset's reply lost" : ""));
                fresh();
                open_quietly();
                script.repeat = Repeat::AnswerAgain;
                script.repeat_late_ms = late_ms;
                script.count = 1;
                for (int n = 1; n <= lost; ++n)
                    script.lose_out.push_back({reply_to(reset_of(0)), n});
                if (lose_second)
                    script.lose_out.push_back({reply_to(renumbered(reset_of(0))), 0});
                ListObject* lines = line_list(2);
                ASSERT_TRUE(run_walk(*this, highstate_get_acc_reset, lines));
                EXPECT_TRUE(errors().empty());
                renumbered_resets += resets[0] > 1;
                uint32_t charge = static_cast<LineTarget*>(lines->head->element)->counters.charge;
                if (highstate_counters_doubtful(0)) {
                    EXPECT_GE(charge, own_charge(0));
                    EXPECT_LE(charge, cleared[0]);
                } else {
                    EXPECT_EQ(resets[0], 1) << "reset twice, shown as exact";
                    EXPECT_EQ(charge, cleared[0]);
                }
                EXPECT_FALSE(highstate_counters_doubtful(1));
                EXPECT_EQ(static_cast<LineTarget*>(lines->head->next->element)->counters.charge,
                          cleared[1]);
                lines->ops->list_destroy(lines);
            }
    EXPECT_GT(renumbered_resets, 0) << "the case happened";
}

// A plain walk whose answers to a repeat come 6 s late, and at once a read
// and reset of the same router by the station's next run (the router closed
// and opened anew, so nothing learned of it on the way carries over): the
// first walk ends only once no copy of its replies can still come, so the
// reset walk takes none of them; every line target shows what its reset
// cleared.
TEST_F(FaultyRouter, TheWalkRightAfterAnotherTakesNoneOfItsLateCopies)
{
    for (Repeat repeat : {Repeat::AnswerAgain, Repeat::HandleAgain}) {
        SCOPED_TRACE(int(repeat));
        fresh();
        open_quietly();
        script.repeat = repeat;
        script.count = 1;
        script.reply_ms = 200;
        // The last positions' acknowledgements are lost, and the answers to
        // their repeats come 6 s late.
        script.lose_out = {{ack_of(read_of(LINES - 1))}, {ack_of(read_of(LINES - 2))}};
        script.late_out = {{{reply_to(read_of(LINES - 1)), 2}, 6000},
                           {{reply_to(read_of(LINES - 2)), 2}, 6000}};
        ListObject* first = line_list(LINES);
        ASSERT_TRUE(run_walk(*this, highstate_get_accounting, first));
        first->ops->list_destroy(first);
        highstate_close_router();
        ASSERT_TRUE(open_with(PASSWORD));
        ASSERT_EQ(highstate_get_state(), HIGHSTATE_CONNECTED);
        ListObject* lines = line_list(LINES);
        ASSERT_TRUE(run_walk(*this, highstate_get_acc_reset, lines));
        EXPECT_TRUE(errors().empty());
        int position = 0;
        for (ListNode* n = lines->head; n != nullptr; n = n->next, ++position) {
            EXPECT_EQ(resets[position], 1) << "position " << position;
            EXPECT_FALSE(highstate_counters_doubtful(position)) << "position " << position;
            EXPECT_EQ(static_cast<LineTarget*>(n->element)->counters.charge, cleared[position])
                << "position " << position;
        }
        lines->ops->list_destroy(lines);
    }
}

// One more acknowledgement of a recent number, long after the first (a late
// copy, or a datagram forged with the router's address), widens no wait
// beyond the copy bound: no request is held past its exchange's deadline,
// and every later walk, plain or with its reset, ends with each line
// target's own counters.
TEST_F(FaultyRouter, ALateOrForgedAcknowledgementHoldsNoLaterWalk)
{
    for (int late_s : {65, 600}) {
        SCOPED_TRACE(late_s);
        fresh();
        open_quietly();
        ListObject* first = line_list(2);
        ASSERT_TRUE(run_walk(*this, highstate_get_accounting, first));
        first->ops->list_destroy(first);
        ASSERT_NE(last_number, 0);
        run_until([] { return false; }, late_s);
        ASSERT_TRUE(r1->send_to(TEST_NET_WORKSTATION_IP, test_frame_ack(last_number)));
        fake_host_pump(0);
        for (auto start : {highstate_get_accounting, highstate_get_acc_reset}) {
            std::fill(std::begin(resets), std::end(resets), 0);
            std::fill(std::begin(cleared), std::end(cleared), 0u);
            ListObject* lines = line_list(4);
            int began = now;
            ASSERT_TRUE(run_walk(*this, start, lines));
            EXPECT_TRUE(errors().empty());
            EXPECT_LE((now - began) * UDP_FINE_TICK_MS, 4 * HIGHSTATE_COPY_BOUND_MS);
            int position = 0;
            for (ListNode* n = lines->head; n != nullptr; n = n->next, ++position) {
                uint32_t charge = static_cast<LineTarget*>(n->element)->counters.charge;
                EXPECT_FALSE(highstate_counters_doubtful(position)) << "position " << position;
                if (start == highstate_get_acc_reset)
                    EXPECT_EQ(charge, cleared[position]) << "position " << position;
                else
                    EXPECT_EQ(charge, own_charge(position)) << "position " << position;
            }
            lines->ops->list_destroy(lines);
        }
    }
}

// The close is confirmed by the router's own answer: at no loss the close
// is over the moment the router's word that it is free arrives, after one
// close request; at 10 % loss of close requests, of the questions and of
// their answers, no close leaves the router held.
TEST_F(FaultyRouter, TheCloseIsConfirmedByTheRouterAndLeavesItFreeAtTenPercentLoss)
{
    open_quietly();
    int closes = 0;
    script.lose_in = {
        {[&closes](const Wire& w) { return w.code() == T_CLOSE_REQUEST && ++closes < 0; }, 0}};
    int began = now;
    highstate_close_router();
    ASSERT_TRUE(run_until([] { return highstate.close.router == 0; }, 2));
    EXPECT_EQ(now, began) << "the close ends with the router's answer";
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(held());

    auto draw = std::make_shared<std::mt19937>(7);
    auto lossy = [draw](uint16_t code) {
        return [draw, code](const Wire& w) { return w.code() == code && (*draw)() % 100 < 10; };
    };
    int left_held = 0;
    for (int run = 0; run < 400; ++run) {
        fresh();
        open_quietly();
        script.lose_in = {{lossy(T_CLOSE_REQUEST), 0}, {lossy(T_SCAN_REQUEST), 0}};
        script.lose_out = {{lossy(T_SCAN_REPLY), 0}};
        highstate_close_router();
        run_until([] { return false; }, 2);
        left_held += held();
    }
    EXPECT_EQ(left_held, 0);
}

// A read and reset of 20 line targets over a network that loses a share of
// every datagram both ways, at random (seeded), the router counting on and
// answering repeats as each kind of router does: no line target ever shows
// another's counters or more than the router cleared, a doubtful one is
// marked, and the medians of the times are told (QORVEL_LOSS_RUNS runs
// each, 15 by default).
TEST_F(FaultyRouter, ReadAndResetAtRandomLossIsExactAndItsTimesAreTold)
{
    const char* env = std::getenv("QORVEL_LOSS_RUNS");
    const int runs = env != nullptr ? std::max(1, std::atoi(env)) : 15;
    for (int percent : {1, 5, 10}) {
        std::vector<double> seconds;
        int doubtful = 0, failed = 0;
        for (int run = 0; run < runs; ++run) {
            SCOPED_TRACE(std::to_string(percent) + " % loss, run " + std::to_string(run));
            const Repeat repeat = Repeat(run % 3);
            open_counting(repeat, 1);
            script.ack_ms = 20;
            script.reply_ms = 30;
            auto draw = std::make_shared<std::mt19937>(1000 * percent + run);
            Match lost = [draw, percent](const Wire&) { return int((*draw)() % 100) < percent; };
            script.lose_in = {{lost, 0}};
            script.lose_out = {{lost, 0}};
            std::fill(std::begin(resets), std::end(resets), 0);
            std::fill(std::begin(cleared), std::end(cleared), 0u);
            ListObject* lines = line_list(LINES);
            int began = now;
            ASSERT_TRUE(run_walk(*this, highstate_get_acc_reset, lines));
            if (!errors().empty()) {
                ++failed;
                lines->ops->list_destroy(lines);
                continue;
            }
            seconds.push_back((now - began) * UDP_FINE_TICK_MS / 1000.0);
            int position = 0;
            for (ListNode* n = lines->head; n != nullptr; n = n->next, ++position) {
                uint32_t charge = static_cast<LineTarget*>(n->element)->counters.charge;
                if (highstate_counters_doubtful(position)) {
                    ++doubtful;
                    EXPECT_LE(charge, cleared[position]) << "position " << position;
                } else {
                    EXPECT_EQ(charge, cleared[position]) << "position " << position;
                    EXPECT_EQ(resets[position], 1) << "position " << position;
                }
            }
            lines->ops->list_destroy(lines);
        }
        std::sort(seconds.begin(), seconds.end());
        double median = seconds.empty() ? 0 : seconds[seconds.size() / 2];
        std::printf(
            "read and reset of %d at %d %% loss: median %.1f s, longest %.1f s, "
            "%d doubtful, %d failed, of %d runs\n",
            LINES, percent, median, seconds.empty() ? 0 : seconds.back(), doubtful, failed, runs);
    }
}

}  // namespace
