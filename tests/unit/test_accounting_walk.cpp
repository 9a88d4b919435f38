// The accounting walk against the simulated router's own model, in-process
// on the engine's virtual clock, while someone else changes the router's
// line-target table: a line target deleted or added after some accounting
// requests, before the walk, or between a position's plain read and its
// reset. The walk asks by position, so a change moves every position from
// it on: no value may be shown as a line target's (exact or as a lower
// bound) unless that position still belonged to it when the router
// answered, and every set of counters the router cleared is kept, with its
// position and the line targets it may belong to.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "list.h"
#include "router.h"
#include "script.h"
#include "tables.h"

namespace {

constexpr int LINES = 20;

// The charge the router counts for the line target first at `slot`.
uint32_t own_charge(int slot)
{
    return uint32_t(100 * (slot + 1) + 1);
}

std::string host_of(int slot)
{
    return "10.1.1." + std::to_string(slot + 1);
}

// One reset the router made: where, whose and what it cleared.
struct Reset {
    int position;
    std::string host;
    uint32_t charge;
};

ListObject* handed_back = nullptr;
void on_lines(ListObject* l)
{
    handed_back = l;
}

class AccountingWalk : public EngineFixture {
public:
    PeerRouter router;
    std::vector<Reset> resets;
    int now = 0;       // fine ticks
    int clock_ms = 0;  // the router's time
    std::multimap<int, std::function<void()>> due;

    struct Host : PeerHost {
        AccountingWalk* world = nullptr;
        void send(uint32_t, uint32_t, const Bytes& datagram, int delay_ms) override
        {
            world->due.emplace(world->clock_ms + delay_ms, [w = world, datagram] {
                ASSERT_TRUE(w->r1->send_to(TEST_NET_WORKSTATION_IP, datagram));
                fake_host_pump(0);
            });
        }
        void event(const PeerRouter& r, const std::string& text) override { world->told(r, text); }
        void changed() override {}
        void after(int delay_ms, std::function<void()> fn) override
        {
            world->due.emplace(world->clock_ms + delay_ms, std::move(fn));
        }
        bool ensure_address(uint32_t, int) override { return true; }
        std::string save_image(const PeerRouter&) override { return ""; }
    } host;

    // A router of 20 line targets and the knob given, opened.
    void start(const std::string& knob)
    {
        std::string text = "router r1\naddress " + wire_dotted(ip1()) + "\nhw 00:a0:f9:00:00:01\n";
        for (int i = 0; i < LINES; ++i)
            text += "line " + std::to_string(i) + " host=" + host_of(i) +
                    " phone=" + std::to_string(1000 + i) +
                    " counters=" + std::to_string(own_charge(i)) + ",0,0,0,0,0,0\n";
        text += knob + "\n";
        PeerScript parsed;
        std::string why;
        ASSERT_TRUE(script_parse(text, &parsed, &why)) << why;
        router = parsed.routers.at(0);
        router_start(router);
        host.world = this;
        ASSERT_GT(highstate_open_router(on_open, ip1()), 0);
        ASSERT_TRUE(run_until([] { return highstate_get_state() == HIGHSTATE_CONNECTED; }));
    }

    void told(const PeerRouter& r, const std::string& text)
    {
        int position = 0;
        unsigned charge = 0;
        if (std::sscanf(text.c_str(), "reported reset position=%d counters=%u", &position,
                        &charge) == 2) {
            int slot = tables_line_at(r, uint16_t(position));
            char dotted[16] = "";
            if (slot >= 0)
                myutil_copy_text(dotted, wire_dotted(r.lines[size_t(slot)].host).c_str());
            resets.push_back({position, dotted, charge});
        }
    }

    void step()
    {
        ++now;
        fake_host_fine_tick(1);
        if (now % UDP_FINE_PER_TICK == 0 && fake_host_tick_callback() != nullptr)
            fake_host_tick_callback()();
        exchange();
    }

    // Everything due by now happens in order: the engine's datagrams reach
    // the router at once, the router's leave on their own times.
    void exchange()
    {
        int limit = now * UDP_FINE_TICK_MS;
        for (;;) {
            for (const TestDatagram& d : r1->drain(0)) {
                Bytes payload = test_frame_payload(d.bytes);
                PeerInput in{TEST_NET_WORKSTATION_IP,
                             ip1(),
                             0,
                             test_frame_code(d.bytes),
                             test_frame_sequence(d.bytes),
                             payload.data(),
                             payload.size()};
                router_receive(router, host, in);
            }
            if (due.empty() || due.begin()->first > limit)
                return;
            auto next = due.begin();
            clock_ms = std::max(clock_ms, next->first);
            std::function<void()> fn = std::move(next->second);
            due.erase(next);
            fn();
        }
    }

    bool run_until(const std::function<bool()>& done, int seconds = 120)
    {
        exchange();
        for (int i = 0; i < seconds * UDP_FINE_PER_TICK && !done(); ++i)
            step();
        return done();
    }

    // The line targets as a table read gives them: names and slots.
    static ListObject* listed()
    {
        ListObject* list = listhelp_new_line_list();
        for (int i = 0; i < LINES; ++i) {
            auto* t = static_cast<LineTarget*>(myutil_malloc(sizeof(LineTarget)));
            myutil_copy_text(t->host, host_of(i).c_str());
            myutil_copy_text(t->phone, std::to_string(1000 + i).c_str());
            t->index = i;
            list->ops->list_append(list, t);
        }
        return list;
    }

    bool walk(bool reset, ListObject* lines)
    {
        handed_back = nullptr;
        (reset ? highstate_get_acc_reset : highstate_get_accounting)(on_lines, lines);
        return run_until([] { return handed_back != nullptr || !fake_host_errors().empty(); });
    }
};

const LineTarget& at(ListObject* lines, int position)
{
    ListNode* n = lines->head;
    for (int i = 0; i < position; ++i)
        n = n->next;
    return *static_cast<const LineTarget*>(n->element);
}

// The charge a line target started with, by its host.
uint32_t first_charge(const std::string& host)
{
    for (int i = 0; i < LINES; ++i)
        if (host == host_of(i))
            return own_charge(i);
    return 0;  // the one added counts from zero
}

struct Case {
    bool reset;
    std::string knob;
};

std::vector<Case> cases()
{
    std::vector<Case> out;
    for (bool reset : {false, true})
        for (const char* kind : {"delete", "add"}) {
            for (int after : {0, 8})
                for (int position : {0, 10, 19})
                    out.push_back({reset, std::string("lines-change ") + kind + " " +
                                              std::to_string(after) + " " +
                                              std::to_string(position)});
            if (reset)
                for (int position : {0, 10, 19})
                    out.push_back({true, std::string("lines-change-at-reset ") + kind + " " +
                                             std::to_string(position)});
        }
    return out;
}

// Plain reads and reads and resets, each with a line target deleted or
// added before the walk, after eight requests, and between a position's
// read and its reset; at the start, in the middle and at the end of the
// table. The change is said; every value shown is its line target's own;
// every reset the router made is shown under its line target or kept with
// its position and the line targets it may belong to.
TEST_F(AccountingWalk, ATableChangedDuringTheWalkShowsNoValueUnderAnotherLineTarget)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(std::string(c.reset ? "read and reset, " : "plain, ") + c.knob);
        SetUp();
        resets.clear();
        due.clear();
        now = clock_ms = 0;
        start(c.knob);
        ListObject* lines = listed();
        ASSERT_TRUE(walk(c.reset, lines));
        ASSERT_TRUE(fake_host_errors().empty());
        EXPECT_EQ(highstate_lines_changed(), 1);

        int shown = 0;
        for (int p = 0; p < LINES; ++p) {
            const LineTarget& line = at(lines, p);
            const int doubt = highstate_counters_doubtful(p);
            if (doubt == HIGHSTATE_COUNTERS_MOVED) {
                EXPECT_EQ(line.counters.charge, 0u) << "position " << p;
                continue;
            }
            ++shown;
            const uint32_t own = first_charge(line.host);
            if (doubt == HIGHSTATE_COUNTERS_AT_LEAST)
                EXPECT_LE(line.counters.charge, own) << "position " << p;
            else
                EXPECT_EQ(line.counters.charge, own) << "position " << p << " " << line.host;
        }
        // Positions before the change's never moved: their values stay.
        EXPECT_GE(shown, std::stoi(c.knob.substr(c.knob.rfind(' ') + 1)));

        // Every reset the router made is shown under its own line target or
        // kept with its position.
        for (const Reset& r : resets) {
            SCOPED_TRACE("reset at " + std::to_string(r.position) + " of " + r.host);
            HighstateCleared kept{};
            if (highstate_cleared_elsewhere(r.position, &kept)) {
                EXPECT_EQ(kept.position, r.position);
                EXPECT_EQ(kept.counters.charge, r.charge);
                EXPECT_TRUE(r.host == kept.listed_host || r.host == kept.now_host)
                    << kept.listed_host << " / " << kept.now_host;
            } else {
                const LineTarget& line = at(lines, r.position);
                EXPECT_NE(highstate_counters_doubtful(r.position), HIGHSTATE_COUNTERS_MOVED);
                EXPECT_EQ(r.host, line.host);
                EXPECT_EQ(line.counters.charge, r.charge);
            }
        }
        lines->ops->list_destroy(lines);
    }
}

// Without a change nothing is said, every value is exact, and nothing is
// kept apart; the names read again need one read per slot.
TEST_F(AccountingWalk, AnUnchangedTableShowsEveryValueAsItsLineTargets)
{
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "read and reset" : "plain");
        SetUp();
        resets.clear();
        due.clear();
        now = clock_ms = 0;
        start("");
        ListObject* lines = listed();
        ASSERT_TRUE(walk(reset, lines));
        EXPECT_EQ(highstate_lines_changed(), 0);
        for (int p = 0; p < LINES; ++p) {
            EXPECT_EQ(highstate_counters_doubtful(p), 0);
            EXPECT_EQ(highstate_cleared_elsewhere(p, nullptr), 0);
            EXPECT_EQ(at(lines, p).counters.charge, own_charge(p));
        }
        EXPECT_EQ(resets.size(), reset ? size_t(LINES) : 0u);
        lines->ops->list_destroy(lines);
    }
}

// A list that is not what the router holds (edited and not written, say)
// is found out the same way: from the first line target the router does
// not hold there, nothing is shown as its.
TEST_F(AccountingWalk, AListThatIsNotTheRoutersShowsNothingFromWhereItDiffers)
{
    start("");
    ListObject* lines = listed();
    auto* renamed = static_cast<LineTarget*>(lines->head->next->next->element);
    myutil_copy_text(renamed->phone, "555");
    ASSERT_TRUE(walk(false, lines));
    EXPECT_EQ(highstate_lines_changed(), 1);
    EXPECT_EQ(highstate_counters_doubtful(1), 0);
    EXPECT_EQ(at(lines, 1).counters.charge, own_charge(1));
    for (int p = 2; p < LINES; ++p)
        EXPECT_EQ(highstate_counters_doubtful(p), HIGHSTATE_COUNTERS_MOVED);
    lines->ops->list_destroy(lines);
}

}  // namespace
