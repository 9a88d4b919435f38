// One simulated router in-process, on a clock the test advances: its own
// time (acknowledgement and reply delays), what it does with a request that
// arrives twice (the repeat modes), and the network's faults both ways
// (duplicates, damaged bytes, time in transit), each by its script knob.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "router.h"
#include "script.h"
#include "timers.h"
#include "wire.h"

namespace {

constexpr uint32_t STATION = 0x0A4D0001;  // 10.77.0.1
constexpr uint32_t ROUTER = 0x0A4D0002;   // 10.77.0.2
constexpr uint16_t CHALLENGE = 0x1234;

// What a test sees of one datagram the router sent.
struct Sent {
    int64_t at;  // virtual ms
    uint32_t to;
    Bytes datagram;
    uint16_t code() const { return WireReader{datagram.data(), datagram.size()}.u16(0); }
    Bytes payload() const { return Bytes(datagram.begin() + WIRE_HEADER_LEN, datagram.end()); }
};

// The program around the router, with a virtual clock: timers run when the
// test advances time past them, in the order they fall due, late_ms after
// it (router-peer's loop comes round to each a little late).
class VirtualHost : public PeerHost {
public:
    int64_t now = 0;
    int late_ms = 0;
    std::vector<Sent> sent;
    std::vector<std::pair<uint32_t, Sent>> forged;  // with the address forged
    std::vector<std::string> events;

    void send(uint32_t from, uint32_t to, const Bytes& datagram, int delay_ms) override
    {
        if (delay_ms > 0) {
            after(delay_ms, [this, from, to, datagram] { send(from, to, datagram, 0); });
            return;
        }
        EXPECT_EQ(from, ROUTER);
        sent.push_back({now, to, datagram});
    }
    void forge(uint32_t from, uint32_t to, const Bytes& datagram) override
    {
        forged.push_back({from, {now, to, datagram}});
    }
    void event(const PeerRouter&, const std::string& text) override { events.push_back(text); }
    void changed() override {}
    void after(int delay_ms, std::function<void()> fn) override
    {
        timers_.after(now, delay_ms, std::move(fn));
    }
    bool ensure_address(uint32_t, int) override { return true; }
    std::string save_image(const PeerRouter&) override { return "image"; }

    void advance(int64_t ms)
    {
        int64_t until = now + ms;
        while (timers_.next_due() >= 0 && timers_.next_due() + late_ms <= until) {
            now = timers_.next_due() + late_ms;
            timers_.run_due(now);
        }
        now = until;
    }
    // The datagrams forged in [from, to) ms.
    size_t forged_between(int64_t from, int64_t to) const
    {
        return size_t(std::count_if(forged.begin(), forged.end(), [&](const auto& f) {
            return f.second.at >= from && f.second.at < to;
        }));
    }
    // The events that begin with `prefix`.
    int events_starting(const std::string& prefix) const
    {
        return int(std::count_if(events.begin(), events.end(), [&](const std::string& e) {
            return e.compare(0, prefix.size(), prefix) == 0;
        }));
    }

private:
    PeerTimers timers_;
};

Bytes password_answer(uint16_t asked_seq, const std::string& password, uint16_t challenge)
{
    uint8_t plain[WIRE_PASSWORD_LEN] = {};
    std::copy(password.begin(), password.end(), plain);
    uint8_t scrambled[WIRE_PASSWORD_LEN];
    wire_scramble(scrambled, plain, challenge);
    WireWriter w;
    w.u16(asked_seq).raw(scrambled, WIRE_PASSWORD_LEN);
    return w.bytes;
}

class RouterKnobs : public ::testing::Test {
protected:
    // One router at ROUTER with a line target whose counters are 1 to 7,
    // and the given knob lines.
    void start(const std::vector<std::string>& knobs, const std::string& password = "")
    {
        std::string text =
            "router r1\naddress 10.77.0.2\nhw 00:a0:f9:00:00:01\n"
            "line 0 host=10.1.1.1 counters=1,2,3,4,5,6,7\n"
            "line 1 host=10.1.1.2 counters=11,12,13,14,15,16,17\n";
        if (!password.empty())
            text += "password " + password + "\nchallenge 4660\n";
        for (const std::string& k : knobs)
            text += k + "\n";
        PeerScript script;
        std::string why;
        ASSERT_TRUE(script_parse(text, &script, &why)) << why;
        ASSERT_EQ(script.routers.size(), 1u);
        router = script.routers[0];
        router_start(router);
    }

    void deliver(uint16_t code, uint16_t seq, const Bytes& payload = {})
    {
        PeerInput in{STATION, ROUTER, 0, code, seq, payload.data(), payload.size()};
        router_receive(router, host, in);
    }
    // Opens the router (no password) and forgets what that sent.
    void open()
    {
        deliver(MSG_OPEN_REQUEST, 1);
        host.advance(10000);
        ASSERT_EQ(router.session, SESSION_OPEN);
        host.sent.clear();
        host.events.clear();
    }

    std::vector<Sent> of_code(uint16_t code) const
    {
        std::vector<Sent> out;
        for (const Sent& s : host.sent)
            if (s.code() == code)
                out.push_back(s);
        return out;
    }
    std::vector<Sent> acks_of(uint16_t seq) const
    {
        std::vector<Sent> out;
        WireWriter ack;
        ack.u16(seq);
        for (const Sent& s : host.sent)
            if (s.datagram == wire_datagram(WIRE_ACK, 0, ack.bytes))
                out.push_back(s);
        return out;
    }

    PeerRouter router;
    VirtualHost host;
};

// ------------------------------------------------------------- timing ---

TEST_F(RouterKnobs, AcknowledgementAndReplyTimesAreSetApart)
{
    struct Case {
        const char* what;
        std::vector<std::string> knobs;
        int ack_min, ack_max;      // ms after the request
        int reply_min, reply_max;  // ms after the request
    };
    const Case cases[] = {
        {"no knob: both at once", {}, 0, 0, 0, 0},
        {"acknowledges at once, answers after 2.0-2.5 s", {"delay 2000 2500"}, 0, 0, 2000, 2500},
        {"takes 0.2 s for both", {"ack-delay 200"}, 200, 200, 200, 200},
        {"acknowledges in 1.5 s, answers 0.3 s later",
         {"ack-delay 1500", "delay 300"},
         1500,
         1500,
         1800,
         1800},
        {"answers at once, acknowledges 0.5 s later", {"ack-late 500"}, 500, 500, 0, 0},
        {"answers at once, acknowledges 2.5 s later", {"ack-late 2500"}, 2500, 2500, 0, 0},
        {"answers in 0.1 s, acknowledges 0.4 s later",
         {"ack-delay 100", "ack-late 300"},
         400,
         400,
         100,
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host = VirtualHost();
        start(c.knobs);
        open();
        std::vector<int> reply_times;
        for (uint16_t i = 0; i < 20; ++i) {
            int64_t asked = host.now;
            uint16_t seq = uint16_t(2 + i);
            deliver(MSG_GET_ENTRY_REQUEST, seq, {PEER_TABLE_LINES, 0, uint8_t(i % 2)});
            host.advance(3000);
            std::vector<Sent> acks = acks_of(seq);
            ASSERT_EQ(acks.size(), 1u);
            EXPECT_GE(acks[0].at - asked, c.ack_min);
            EXPECT_LE(acks[0].at - asked, c.ack_max);
            std::vector<Sent> replies = of_code(MSG_GET_ENTRY_REPLY);
            ASSERT_EQ(replies.size(), size_t(i) + 1);
            reply_times.push_back(int(replies.back().at - asked));
        }
        int lo = *std::min_element(reply_times.begin(), reply_times.end());
        int hi = *std::max_element(reply_times.begin(), reply_times.end());
        EXPECT_GE(lo, c.reply_min);
        EXPECT_LE(hi, c.reply_max);
        if (c.reply_max > c.reply_min) {
            EXPECT_GT(hi - lo, (c.reply_max - c.reply_min) / 2) << "the times spread";
        }
    }
}

TEST_F(RouterKnobs, ARandomReplyTimeFollowsItsSeed)
{
    auto times = [this](const std::string& knob) {
        host = VirtualHost();
        start({knob});
        open();
        std::vector<int64_t> out;
        for (uint16_t seq = 2; seq < 12; ++seq) {
            int64_t asked = host.now;
            deliver(MSG_GET_ENTRY_REQUEST, seq, {PEER_TABLE_LINES, 0, 0});
            host.advance(3000);
            out.push_back(of_code(MSG_GET_ENTRY_REPLY).back().at - asked);
        }
        return out;
    };
    EXPECT_EQ(times("delay 2000 2500 7"), times("delay 2000 2500 7"));
    EXPECT_NE(times("delay 2000 2500 7"), times("delay 2000 2500 8"));
}

// A router that acknowledges late acknowledges a repeat as late: the
// station that sends its request again before the acknowledgement came
// gets the reply once and each acknowledgement 2.5 s after its copy.
TEST_F(RouterKnobs, ALateAcknowledgementIsAsLateForARepeat)
{
    start({"ack-late 2500", "repeat ack-only"});
    open();
    int64_t asked = host.now;
    deliver(MSG_GET_ENTRY_REQUEST, 2, {PEER_TABLE_LINES, 0, 0});
    host.advance(1000);
    deliver(MSG_GET_ENTRY_REQUEST, 2, {PEER_TABLE_LINES, 0, 0});
    host.advance(5000);
    std::vector<Sent> acks = acks_of(2);
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_EQ(acks[0].at - asked, 2500);
    EXPECT_EQ(acks[1].at - asked, 3500);
    std::vector<Sent> replies = of_code(MSG_GET_ENTRY_REPLY);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].at, asked);
}

// --------------------------------------------------------- repeat modes ---

// A request that changes the router's state arrives a second time, under
// its own number or under a new one: what each repeat mode answers, and
// what the router's state shows of it.
TEST_F(RouterKnobs, RepeatModesAnswerHandleOrOnlyAcknowledgeASecondArrival)
{
    const Bytes read_and_reset = {0xFF, 0x00, 0x00};
    struct Case {
        const char* mode;
        bool new_number;
        size_t replies;       // accounting replies after both arrivals
        bool second_is_zero;  // the second reply shows counters reset by the first
        int resets;           // "accounting reset" events
        const char* event;
    };
    const Case cases[] = {
        {"repeat answer", false, 2, false, 1, "repeat answered: 1012 seq=2"},
        {"repeat answer", true, 2, false, 1, "asked again answered: 1012 seq=3 (first seq=2)"},
        {"repeat process", false, 2, true, 2, "repeat handled: 1012 seq=2"},
        {"repeat process", true, 2, true, 2, "asked again handled: 1012 seq=3 (first seq=2)"},
        {"repeat ack-only", false, 1, false, 1, "repeat acknowledged: 1012 seq=2"},
        {"repeat ack-only", true, 1, false, 1,
         "asked again acknowledged: 1012 seq=3 (first seq=2)"},
        // Told apart by number alone: the same bytes under a new number are
        // a new request in every mode.
        {"repeat answer same-number", false, 2, false, 1, "repeat answered: 1012 seq=2"},
        {"repeat answer same-number", true, 2, true, 2, "accounting reset position=0"},
        {"repeat ack-only same-number", true, 2, true, 2, "accounting reset position=0"},
        // Without the knob: a copy under its number is acknowledged only,
        // the same bytes under a new number are a new request.
        {"", false, 1, false, 1, "repeat acknowledged: 1012 seq=2"},
        {"", true, 2, true, 2, "asked again handled: 1012 seq=3 (first seq=2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.new_number ? ", new number" : ", same number"));
        host = VirtualHost();
        start(*c.mode ? std::vector<std::string>{c.mode, "ack-delay 200"}
                      : std::vector<std::string>{"ack-delay 200"});
        open();
        deliver(MSG_GET_ACCOUNTING_REQUEST, 2, read_and_reset);
        host.advance(1000);
        uint16_t second = c.new_number ? 3 : 2;
        deliver(MSG_GET_ACCOUNTING_REQUEST, second, read_and_reset);
        host.advance(1000);
        EXPECT_EQ(acks_of(second).size(), c.new_number ? 1u : 2u);
        std::vector<Sent> replies = of_code(MSG_GET_ACCOUNTING_REPLY);
        ASSERT_EQ(replies.size(), c.replies);
        WireReader first{replies[0].datagram.data() + 4, replies[0].datagram.size() - 4};
        EXPECT_EQ(first.u32(4), 1u);
        EXPECT_EQ(first.u32(28), 7u);
        if (c.replies == 2) {
            WireReader again{replies[1].datagram.data() + 4, replies[1].datagram.size() - 4};
            EXPECT_EQ(again.u32(4), c.second_is_zero ? 0u : 1u);
            if (!c.second_is_zero) {
                EXPECT_EQ(replies[1].datagram, replies[0].datagram);
            }
        }
        EXPECT_EQ(host.events_starting("accounting reset"), c.resets);
        EXPECT_EQ(router.lines[0].counters[0], 0u);
        EXPECT_NE(std::find(host.events.begin(), host.events.end(), c.event), host.events.end())
            << c.event;
    }
}

// A router that counts on: every request it handles, a second handling of
// a reset included, adds to every counter, so a second reset clears counts
// of its own; each accounting reply is an event with the counters it gave.
TEST_F(RouterKnobs, CountingLineTargetsGrowWithEveryRequestHandled)
{
    start({"count 2", "repeat process"});
    open();
    deliver(MSG_GET_ACCOUNTING_REQUEST, 2, {0x00, 0x00, 0x00});
    deliver(MSG_GET_ACCOUNTING_REQUEST, 3, {0xFF, 0x00, 0x00});
    deliver(MSG_GET_ACCOUNTING_REQUEST, 3, {0xFF, 0x00, 0x00});  // handled again
    host.advance(1000);
    std::vector<Sent> replies = of_code(MSG_GET_ACCOUNTING_REPLY);
    ASSERT_EQ(replies.size(), 3u);
    std::vector<uint32_t> charges;
    for (const Sent& s : replies)
        charges.push_back(WireReader{s.datagram.data() + 4, s.datagram.size() - 4}.u32(4));
    // The open counted too: 1 + 2 (open) + 2, + 2, then 2 since the reset.
    EXPECT_EQ(charges, (std::vector<uint32_t>{5, 7, 2}));
    EXPECT_NE(std::find(host.events.begin(), host.events.end(),
                        "reported read position=0 counters=5,6,7,8,9,10,11"),
              host.events.end());
    EXPECT_EQ(host.events_starting("reported reset position=0"), 2);
}

// Counters that start near 2^32 wrap as the router counts on: a plain
// read shows them just below, the reset of the same line target a moment
// later small ones.
TEST_F(RouterKnobs, CountersStartedNearTheTopWrapAsTheRouterCounts)
{
    start({"counter-start 4294967290", "count 2"});
    EXPECT_EQ(router.lines[0].counters[0], 4294967291u);
    EXPECT_EQ(router.lines[1].counters[6], 11u);  // 17 + 4294967290, modulo 2^32
    open();
    deliver(MSG_GET_ACCOUNTING_REQUEST, 2, {0x00, 0x00, 0x00});
    deliver(MSG_GET_ACCOUNTING_REQUEST, 3, {0xFF, 0x00, 0x00});
    host.advance(10);
    EXPECT_EQ(host.events_starting("reported read position=0 counters=4294967295,0,1,2,3,4,5"), 1);
    EXPECT_EQ(host.events_starting("reported reset position=0 counters=1,2,3,4,5,6,7"), 1);
    std::vector<Sent> replies = of_code(MSG_GET_ACCOUNTING_REPLY);
    ASSERT_EQ(replies.size(), 2u);
    WireReader read{replies[0].datagram.data() + 4, replies[0].datagram.size() - 4};
    EXPECT_EQ(read.u32(4), 4294967295u);
    WireReader reset{replies[1].datagram.data() + 4, replies[1].datagram.size() - 4};
    EXPECT_EQ(reset.u32(4), 1u);
    EXPECT_EQ(router.lines[0].counters[0], 0u);
}

// A router that answers repeats and takes its time to find the kept reply:
// the repeat is acknowledged at once and the kept reply, the same bytes as
// the first, comes the set time later, even when the station has let the
// router go and opened it again meanwhile (its next run).
TEST_F(RouterKnobs, AKeptReplySentAgainLateComesIntoTheNextRegistration)
{
    struct Case {
        int late_ms;
        bool closed;  // the station closes and opens again before it comes
    };
    const Case cases[] = {{0, false}, {2000, false}, {4000, false}, {6000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.late_ms);
        host = VirtualHost();
        start({"repeat answer", "repeat-late " + std::to_string(c.late_ms)});
        open();
        deliver(MSG_GET_ACCOUNTING_REQUEST, 2, {0x00, 0x00, 0x01});
        host.advance(100);
        int64_t repeated = host.now;
        deliver(MSG_GET_ACCOUNTING_REQUEST, 2, {0x00, 0x00, 0x01});
        host.advance(10);
        ASSERT_EQ(acks_of(2).size(), 2u);
        EXPECT_EQ(acks_of(2)[1].at, repeated);
        if (c.closed) {
            deliver(MSG_CLOSE_REQUEST, 0);
            deliver(MSG_OPEN_REQUEST, 1);
            host.advance(10);
            ASSERT_EQ(router.session, SESSION_OPEN);
        }
        host.advance(10000);
        std::vector<Sent> replies = of_code(MSG_GET_ACCOUNTING_REPLY);
        ASSERT_EQ(replies.size(), 2u);
        EXPECT_EQ(replies[1].datagram, replies[0].datagram);
        EXPECT_EQ(replies[1].at - repeated, c.late_ms);
        WireReader p{replies[1].datagram.data() + 4, replies[1].datagram.size() - 4};
        EXPECT_EQ(p.u32(4), 11u) << "line target 1's counters";
        EXPECT_EQ(host.events_starting("answered again in "), c.late_ms > 0 ? 1 : 0);
    }
}

// Strangers on the link: once a station has been heard, numbered datagrams
// at the set rate go to it from addresses of the router's subnet that are
// neither the router's, the station's, the subnet's own nor its broadcast;
// the router itself answers as before. The same seed forges the same.
TEST_F(RouterKnobs, StrangersSendNumberedDatagramsAtTheSetRate)
{
    auto run = [this](const std::string& knob) {
        host = VirtualHost();
        start({knob});
        host.advance(1000);
        EXPECT_TRUE(host.forged.empty()) << "nothing before a station is heard";
        PeerInput scan{STATION, ROUTER_BROADCAST, 0, MSG_SCAN_REQUEST, 0, nullptr, 0};
        router_receive(router, host, scan);
        host.advance(500);
        EXPECT_EQ(host.forged.size(), 1500u);
        host.advance(500);
        EXPECT_EQ(of_code(MSG_SCAN_REPLY).size(), 1u);
        return host.forged;
    };
    std::vector<std::pair<uint32_t, Sent>> forged = run("forge 3000 5");
    ASSERT_EQ(forged.size(), 3000u);
    std::set<uint32_t> sources;
    for (const auto& f : forged) {
        uint32_t from = f.first;
        EXPECT_EQ(from & 0xFFFFFF00u, ROUTER & 0xFFFFFF00u);
        EXPECT_NE(from, ROUTER);
        EXPECT_NE(from, STATION);
        EXPECT_NE(from & 0xFFu, 0u);
        EXPECT_NE(from & 0xFFu, 0xFFu);
        EXPECT_EQ(f.second.to, STATION);
        WireReader w{f.second.datagram.data(), f.second.datagram.size()};
        EXPECT_EQ(w.u16(0), MSG_LINEMON_DATA);
        EXPECT_NE(w.u16(2), 0u) << "numbered";
        sources.insert(from);
    }
    EXPECT_GT(sources.size(), 200u);
    std::vector<std::pair<uint32_t, Sent>> again = run("forge 3000 5");
    std::vector<std::pair<uint32_t, Sent>> other = run("forge 3000 6");
    ASSERT_EQ(again.size(), forged.size());
    ASSERT_EQ(other.size(), forged.size());
    bool same = true, differ = false;
    for (size_t i = 0; i < forged.size(); ++i) {
        same = same && again[i].first == forged[i].first &&
               again[i].second.datagram == forged[i].second.datagram;
        differ = differ || other[i].first != forged[i].first;
    }
    EXPECT_TRUE(same);
    EXPECT_TRUE(differ);
}

// The set rate holds second after second in a loop that runs every timer a
// millisecond late: the forge knob's ticks count from when each was due,
// so the lateness does not add up (3000 a second became about 2800).
TEST_F(RouterKnobs, StrangersKeepTheSetRateInALateLoop)
{
    constexpr int RATE = 3000, SECONDS = 10, PER_TICK = RATE / 100;
    host.late_ms = 1;
    start({"forge " + std::to_string(RATE)});
    PeerInput scan{STATION, ROUTER_BROADCAST, 0, MSG_SCAN_REQUEST, 0, nullptr, 0};
    router_receive(router, host, scan);
    host.advance(SECONDS * 1000);
    for (int s = 1; s < SECONDS; ++s)
        EXPECT_EQ(host.forged_between(s * 1000, (s + 1) * 1000), size_t(RATE)) << "second " << s;
    // The first tick comes one tick after the station was heard.
    EXPECT_EQ(host.forged.size(), size_t(SECONDS * RATE - PER_TICK));
}

// A put reply names the slot put, or leaves it 0 with put-slot no; the
// entry is put all the same.
TEST_F(RouterKnobs, APutReplyNamesItsSlotUnlessToldNotTo)
{
    for (bool names : {true, false}) {
        SCOPED_TRACE(names ? "slot named" : "slot left 0");
        host = VirtualHost();
        start({names ? "put-slot yes" : "put-slot no"});
        open();
        WireWriter route;
        route.u8(PEER_TABLE_ROUTES).u16(3).u32(0xFFFF0000).u32(0x0A040000).u32(0x0A4D0001);
        deliver(MSG_PUT_ENTRY_REQUEST, 2, route.bytes);
        host.advance(1000);
        std::vector<Sent> replies = of_code(MSG_PUT_ENTRY_REPLY);
        ASSERT_EQ(replies.size(), 1u);
        WireReader p{replies[0].datagram.data() + WIRE_HEADER_LEN,
                     replies[0].datagram.size() - WIRE_HEADER_LEN};
        EXPECT_EQ(p.u8(2), PEER_TABLE_ROUTES);
        EXPECT_EQ(p.u16(3), names ? 3u : 0u);
        EXPECT_EQ(p.u16(5), 0u);
        ASSERT_GT(router.routes.size(), 3u);
        EXPECT_TRUE(router.routes[3].used);
        EXPECT_EQ(router.routes[3].match, 0x0A040000u);
    }
}

// An open asked again: answered, the same challenge comes again and the
// password scrambled with it is taken; handled again, a second challenge
// replaces the first, and a password scrambled with the first is refused.
TEST_F(RouterKnobs, AnOpenAskedAgainKeepsOrReplacesTheChallenge)
{
    struct Case {
        const char* mode;
        bool accepted;
    };
    const Case cases[] = {{"repeat answer", true}, {"repeat process", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        host = VirtualHost();
        start({c.mode, "numbered yes"}, "geheim");
        router.knobs.challenge = -1;  // a new challenge for every password request
        deliver(MSG_OPEN_REQUEST, 1);
        host.advance(10);
        deliver(MSG_OPEN_REQUEST, 2);
        host.advance(10);
        std::vector<Sent> asked = of_code(MSG_PASSWORD_REQUEST);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].datagram == asked[1].datagram, c.accepted);
        WireReader first{asked[0].datagram.data(), asked[0].datagram.size()};
        deliver(MSG_PASSWORD_REPLY, 3, password_answer(first.u16(2), "geheim", first.u16(4)));
        host.advance(10);
        EXPECT_EQ(of_code(MSG_OPEN_REPLY).size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(of_code(MSG_CLOSE_REPLY).size(), c.accepted ? 0u : 1u);
    }
}

// The station that holds the router opens again (its acceptance was lost)
// and, asked for its password anew, closes: the router is free again.
TEST_F(RouterKnobs, AHolderThatOpensAgainAndClosesLetsTheRouterGo)
{
    start({"repeat process"}, "geheim");
    deliver(MSG_OPEN_REQUEST, 1);
    host.advance(10);
    std::vector<Sent> asked = of_code(MSG_PASSWORD_REQUEST);
    ASSERT_EQ(asked.size(), 1u);
    WireReader first{asked[0].datagram.data(), asked[0].datagram.size()};
    deliver(MSG_PASSWORD_REPLY, 2, password_answer(first.u16(2), "geheim", first.u16(4)));
    host.advance(10);
    ASSERT_EQ(router.holder, STATION);
    deliver(MSG_OPEN_REQUEST, 3);
    host.advance(10);
    ASSERT_EQ(router.session, SESSION_PASSWORD);
    deliver(MSG_CLOSE_REQUEST, 0, {0x22, 0xB8});
    host.advance(10);
    EXPECT_EQ(router.holder, 0u);
    EXPECT_EQ(router.session, SESSION_NONE);
}

// The open reply to an accepted password is lost (lose-reply) and the
// station sends the same password again under a new number: a router that
// answers repeats sends the open reply it kept; one that handles it again
// has no password asked and ignores it, as does one that only acknowledges
// it.
TEST_F(RouterKnobs, APasswordAskedAgainAfterTheOpen)
{
    struct Case {
        const char* mode;
        size_t open_replies;
        const char* event;
    };
    const Case cases[] = {
        {"repeat answer", 1, "asked again answered: 3004 seq=3 (first seq=2)"},
        {"repeat process", 0, "unexpected PASSWORD_REPLY from 10.77.0.1: no password asked"},
        {"repeat ack-only", 0, "asked again acknowledged: 3004 seq=3 (first seq=2)"},
        {"", 1, "password repeated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        host = VirtualHost();
        std::vector<std::string> knobs = {"lose-reply 1 PASSWORD_REPLY"};
        if (*c.mode)
            knobs.push_back(c.mode);
        start(knobs, "geheim");
        deliver(MSG_OPEN_REQUEST, 1);
        Bytes answer = password_answer(0, "geheim", CHALLENGE);
        deliver(MSG_PASSWORD_REPLY, 2, answer);
        host.advance(10);
        EXPECT_EQ(host.events_starting("reply lost: 3001"), 1);
        EXPECT_EQ(acks_of(2).size(), 1u);
        EXPECT_TRUE(of_code(MSG_OPEN_REPLY).empty());
        deliver(MSG_PASSWORD_REPLY, 3, answer);
        host.advance(10);
        EXPECT_EQ(acks_of(3).size(), 1u);
        EXPECT_EQ(of_code(MSG_OPEN_REPLY).size(), c.open_replies);
        EXPECT_EQ(router.session, SESSION_OPEN);
        EXPECT_NE(std::find(host.events.begin(), host.events.end(), c.event), host.events.end())
            << c.event;
    }
}

// A password change handled twice finds the new password in place and
// refuses the second: the station is told "wrong password" for a change
// that was taken.
TEST_F(RouterKnobs, APasswordChangeHandledAgainIsRefusedTheSecondTime)
{
    host = VirtualHost();
    start({"repeat process"}, "alt");
    deliver(MSG_OPEN_REQUEST, 1);
    deliver(MSG_PASSWORD_REPLY, 2, password_answer(0, "alt", CHALLENGE));
    host.advance(10);
    ASSERT_EQ(router.session, SESSION_OPEN);
    uint8_t fresh[WIRE_PASSWORD_LEN] = {'n', 'e', 'u'},
            current[WIRE_PASSWORD_LEN] = {'a', 'l', 't'};
    uint8_t fresh_s[WIRE_PASSWORD_LEN], current_s[WIRE_PASSWORD_LEN];
    wire_scramble(fresh_s, fresh, 77);
    wire_scramble(current_s, current, 77);
    WireWriter w;
    w.u16(77).u8(0).raw(fresh_s, WIRE_PASSWORD_LEN).raw(current_s, WIRE_PASSWORD_LEN);
    deliver(MSG_SET_PASSWORD_REQUEST, 3, w.bytes);
    deliver(MSG_SET_PASSWORD_REQUEST, 3, w.bytes);
    host.advance(10);
    std::vector<Sent> replies = of_code(MSG_SET_PASSWORD_REPLY);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(WireReader({replies[0].datagram.data(), replies[0].datagram.size()}).u16(6), 0u);
    EXPECT_EQ(WireReader({replies[1].datagram.data(), replies[1].datagram.size()}).u16(6), 3u);
    EXPECT_EQ(router.password, "neu");
}

// A copy that comes while the router still works on the request (its
// acknowledgement delay) waits its turn: a router that answers repeats then
// sends the reply it has given by then a second time.
TEST_F(RouterKnobs, AnAnsweringRouterAnswersACopyThatCameWhileItWorkedWhenItsTurnComes)
{
    start({"repeat answer", "ack-delay 1500"});
    open();
    deliver(MSG_GET_ENTRY_REQUEST, 2, {PEER_TABLE_LINES, 0, 0});
    host.advance(500);
    deliver(MSG_GET_ENTRY_REQUEST, 2, {PEER_TABLE_LINES, 0, 0});
    host.advance(3000);
    std::vector<Sent> acks = acks_of(2);
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_EQ(acks[1].at - acks[0].at, 500);
    std::vector<Sent> replies = of_code(MSG_GET_ENTRY_REPLY);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1].datagram, replies[0].datagram);
    EXPECT_EQ(replies[1].at, acks[1].at);
}

// A copy the network held back arrives after newer requests: a repeat knob
// recognises it among the requests of the registration; without one only
// the last request is recognised, and the old copy is handled as new.
TEST_F(RouterKnobs, AnOldCopyIsRecognisedOnlyWithARepeatKnob)
{
    const Bytes put = {PEER_TABLE_ROUTES, 0, 3, 255, 255, 255, 0, 10, 2, 0, 0, 10, 1, 1, 1};
    struct Case {
        std::vector<std::string> knobs;
        int puts;
    };
    const Case cases[] = {{{"repeat ack-only"}, 1}, {{}, 2}};
    for (const Case& c : cases) {
        host = VirtualHost();
        start(c.knobs);
        open();
        deliver(MSG_PUT_ENTRY_REQUEST, 2, put);
        deliver(MSG_GET_ENTRY_REQUEST, 3, {PEER_TABLE_LINES, 0, 0});
        deliver(MSG_PUT_ENTRY_REQUEST, 2, put);
        host.advance(10);
        EXPECT_EQ(host.events_starting("entry put"), c.puts);
        EXPECT_EQ(acks_of(2).size(), 2u);
    }
}

// ------------------------------------------------------------ network ---

TEST_F(RouterKnobs, DuplicatesOnTheWayInAreRepeatsAndOnTheWayOutArriveTwice)
{
    start({"duplicate 100", "repeat ack-only"});
    open();
    deliver(MSG_GET_ENTRY_REQUEST, 2, {PEER_TABLE_LINES, 0, 0});
    host.advance(10);
    EXPECT_EQ(acks_of(2).size(), 2u);
    EXPECT_EQ(of_code(MSG_GET_ENTRY_REPLY).size(), 1u);
    EXPECT_EQ(host.events_starting("duplicated in: 1011 seq=2"), 1);
    EXPECT_EQ(host.events_starting("repeat acknowledged: 1011 seq=2"), 1);

    host = VirtualHost();
    start({"send-duplicate 100"});
    open();
    deliver(MSG_GET_ENTRY_REQUEST, 2, {PEER_TABLE_LINES, 0, 0});
    host.advance(10);
    EXPECT_EQ(acks_of(2).size(), 2u);
    std::vector<Sent> replies = of_code(MSG_GET_ENTRY_REPLY);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].datagram, replies[1].datagram);
}

// Some of the datagrams, by the percentage and the seed, arrive with one
// byte changed; the same seed changes the same ones again.
TEST_F(RouterKnobs, CorruptionChangesOneByteOfSomeDatagramsBySeed)
{
    auto run = [this](const std::string& knob) {
        host = VirtualHost();
        start({knob});
        open();
        for (uint16_t seq = 2; seq < 42; ++seq)
            deliver(MSG_STATE_QUERY, 0);
        host.advance(10);
        return host.sent;
    };
    std::vector<Sent> clean = run("send-corrupt 0");
    std::vector<Sent> damaged = run("send-corrupt 25 3");
    ASSERT_EQ(clean.size(), 40u);
    ASSERT_EQ(damaged.size(), 40u);
    int changed = 0;
    for (size_t i = 0; i < clean.size(); ++i) {
        ASSERT_EQ(clean[i].datagram.size(), damaged[i].datagram.size());
        int bytes = 0;
        for (size_t b = 0; b < clean[i].datagram.size(); ++b)
            bytes += clean[i].datagram[b] != damaged[i].datagram[b];
        EXPECT_LE(bytes, 1);
        changed += bytes;
    }
    EXPECT_GT(changed, 3);
    EXPECT_LT(changed, 20);
    EXPECT_EQ(host.events_starting("corrupted out:"), changed);
    std::vector<Sent> again = run("send-corrupt 25 3");
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i].datagram, damaged[i].datagram);

    // On the way in: the router takes the damaged request as it comes.
    host = VirtualHost();
    start({"corrupt 100"});
    deliver(MSG_OPEN_REQUEST, 1);
    host.advance(10);
    EXPECT_EQ(host.events_starting("corrupted in: 1001 seq=1"), 1);
    EXPECT_NE(router.session, SESSION_OPEN);
}

// Time in transit with a spread: every datagram takes between the two
// times, both ways, and some overtake others.
TEST_F(RouterKnobs, TransitWithASpreadReordersBothWays)
{
    start({"transit 20 15", "send-transit 30 10"});
    deliver(MSG_OPEN_REQUEST, 1);
    host.advance(100);
    ASSERT_EQ(host.sent.size(), 2u);  // acknowledgement and open reply
    for (const Sent& s : host.sent) {
        EXPECT_GE(s.at, 20 + 30);
        EXPECT_LE(s.at, 35 + 40);
    }
    host.sent.clear();
    int64_t t0 = host.now;
    for (int i = 0; i < 30; ++i) {
        deliver(MSG_GET_ENTRY_REQUEST, uint16_t(2 + i), {PEER_TABLE_ROUTES, 0, uint8_t(i)});
        host.advance(2);
    }
    host.advance(200);
    std::vector<Sent> replies = of_code(MSG_GET_ENTRY_REPLY);
    ASSERT_EQ(replies.size(), 30u);
    int overtaken = 0;
    for (size_t i = 0; i < replies.size(); ++i) {
        WireReader p{replies[i].datagram.data() + 4, replies[i].datagram.size() - 4};
        overtaken += p.u16(3) != i;
        EXPECT_LE(replies[i].at - t0, 2 * 30 + 35 + 40);
    }
    EXPECT_GT(overtaken, 0);
}

// The set pieces: the reply to the third put comes again 40 ms later, and
// the fourth put is lost the first time; its retransmission gets through.
TEST_F(RouterKnobs, ALateCopyOfOneReplyAndOneLostRequest)
{
    start({"late-copy 3 40 PUT_ENTRY_REQUEST", "lose-request 4 PUT_ENTRY_REQUEST"});
    open();
    auto put = [this](uint16_t seq, uint8_t index) {
        deliver(MSG_PUT_ENTRY_REQUEST, seq,
                {PEER_TABLE_ROUTES, 0, index, 255, 255, 255, 0, 10, 2, index, 0, 10, 1, 1, 1});
    };
    deliver(MSG_GET_ENTRY_REQUEST, 2, {PEER_TABLE_ROUTES, 0, 0});  // not counted: another code
    for (uint8_t i = 0; i < 3; ++i)
        put(uint16_t(3 + i), i);
    host.advance(10);
    put(6, 3);
    host.advance(10);
    EXPECT_TRUE(acks_of(6).empty());
    EXPECT_EQ(host.events_starting("request lost: 1017 seq=6"), 1);
    host.advance(40);
    std::vector<Sent> replies = of_code(MSG_PUT_ENTRY_REPLY);
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[3].datagram, replies[2].datagram);  // the third one's, again
    EXPECT_EQ(replies[3].at - replies[2].at, 40);
    put(6, 3);  // the retransmission
    host.advance(10);
    EXPECT_EQ(acks_of(6).size(), 1u);
    EXPECT_EQ(of_code(MSG_PUT_ENTRY_REPLY).size(), 5u);
    EXPECT_EQ(router.routes.size(), 4u);
}

// ------------------------------------------------- line-target changes ---

// Someone else changes the line-target table while a station walks it:
// after N accounting requests, or between a position's plain read and its
// reset. Positions count the line targets in use, so a change moves every
// position from it on: the same request then reports another line target.
TEST_F(RouterKnobs, TheLineTargetTableChangesAfterNRequestsOrBetweenAReadAndItsReset)
{
    struct Case {
        const char* knob;
        std::vector<uint8_t> modes;         // accounting requests of position 0, in order
        std::vector<uint32_t> charges;      // the charge each reply gave
        std::vector<uint32_t> hosts_after;  // the hosts in use afterwards, in slot order
        const char* event;
    };
    const Case cases[] = {
        {"lines-change delete 1 0",
         {0x00, 0x00},
         {1, 11},
         {0x0A010102},
         "lines changed: deleted position=0"},
        {"lines-change add 1 0",
         {0x00, 0x00},
         {1, 0},
         {0x0A636363, 0x0A010101, 0x0A010102},
         "lines changed: added position=0"},
        {"lines-change delete 0 1",
         {0x00, 0x00},
         {1, 1},
         {0x0A010101},
         "lines changed: deleted position=1"},
        {"lines-change add 2 1",
         {0x00, 0x00, 0x00},
         {1, 1, 1},
         {0x0A010101, 0x0A636363, 0x0A010102},
         "lines changed: added position=1"},
        {"lines-change-at-reset delete 0",
         {0x00, 0xFF},
         {1, 11},
         {0x0A010102},
         "lines changed: deleted position=0"},
        {"lines-change-at-reset add 0",
         {0x00, 0xFF},
         {1, 0},
         {0x0A636363, 0x0A010101, 0x0A010102},
         "lines changed: added position=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        router = PeerRouter();
        host = VirtualHost();
        start({c.knob});
        open();
        uint16_t seq = 2;
        for (uint8_t mode : c.modes)
            deliver(MSG_GET_ACCOUNTING_REQUEST, seq++, {mode, 0x00, 0x00});
        host.advance(1000);
        std::vector<uint32_t> charges;
        for (const Sent& s : of_code(MSG_GET_ACCOUNTING_REPLY))
            charges.push_back(WireReader{s.datagram.data() + 4, s.datagram.size() - 4}.u32(4));
        EXPECT_EQ(charges, c.charges);
        std::vector<uint32_t> hosts;
        for (const PeerLine& line : router.lines)
            if (line.used)
                hosts.push_back(line.host);
        EXPECT_EQ(hosts, c.hosts_after);
        EXPECT_EQ(host.events_starting(c.event), 1);
        EXPECT_EQ(host.events_starting("lines changed"), 1);  // once only
    }
}

// A deleted line target leaves its slot empty, as a station's delete does:
// the entry read of that slot is the short one, and the positions behind it
// move down.
TEST_F(RouterKnobs, ADeletedLineTargetLeavesAnEmptySlot)
{
    start({"lines-change delete 0 0"});
    open();
    deliver(MSG_GET_ACCOUNTING_REQUEST, 2, {0x00, 0x00, 0x00});
    deliver(MSG_GET_ENTRY_REQUEST, 3, {0xFF, 0x00, 0x00});
    deliver(MSG_GET_ENTRY_REQUEST, 4, {0xFF, 0x00, 0x01});
    host.advance(1000);
    std::vector<Sent> entries = of_code(MSG_GET_ENTRY_REPLY);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_LE(entries[0].payload().size(), 6u);  // empty slot 0
    EXPECT_GT(entries[1].payload().size(), 6u);  // slot 1 still holds 10.1.1.2
    std::vector<Sent> replies = of_code(MSG_GET_ACCOUNTING_REPLY);
    ASSERT_EQ(replies.size(), 1u);
    WireReader reply{replies[0].datagram.data() + 4, replies[0].datagram.size() - 4};
    EXPECT_EQ(reply.u32(4), 11u);
}

// ------------------------------------- restarts, replaced units, late acks ---

// Each kind of change: the router makes it and acknowledges it, then
// restarts before its reply leaves. The station no longer holds it, so the
// same request again is acknowledged and not answered; the knob fires once.
TEST_F(RouterKnobs, ARestartBeforeTheReplyKeepsTheChangeAndLosesTheReply)
{
    WireWriter route;
    route.u8(PEER_TABLE_ROUTES).u16(3).u32(0xFFFF0000).u32(0x0A040000).u32(0x0A4D0001);
    uint8_t fresh[WIRE_PASSWORD_LEN] = {'n', 'e', 'u'}, current[WIRE_PASSWORD_LEN] = {};
    uint8_t fresh_s[WIRE_PASSWORD_LEN], current_s[WIRE_PASSWORD_LEN];
    wire_scramble(fresh_s, fresh, 77);
    wire_scramble(current_s, current, 77);
    WireWriter password;
    password.u16(77).u8(0).raw(fresh_s, WIRE_PASSWORD_LEN).raw(current_s, WIRE_PASSWORD_LEN);
    WireWriter data;
    data.u32(ROUTER).u32(0xFFFF0000).text("4711", PEER_PHONE_LEN).u8(0);
    struct Case {
        const char* kind;
        uint16_t request, reply;
        Bytes payload;
        std::function<bool(const PeerRouter&)> changed;
    };
    const Case cases[] = {
        {"put", MSG_PUT_ENTRY_REQUEST, MSG_PUT_ENTRY_REPLY, route.bytes,
         [](const PeerRouter& r) { return r.routes.size() > 3 && r.routes[3].used; }},
        {"delete",
         MSG_PUT_ENTRY_REQUEST,
         MSG_PUT_ENTRY_REPLY,
         {PEER_TABLE_LINES, 0, 1},
         [](const PeerRouter& r) { return r.lines.size() < 2 || !r.lines[1].used; }},
        {"set-password", MSG_SET_PASSWORD_REQUEST, MSG_SET_PASSWORD_REPLY, password.bytes,
         [](const PeerRouter& r) { return r.password == "neu"; }},
        {"router-data", MSG_PUT_ROUTER_DATA_REQUEST, MSG_PUT_ROUTER_DATA_REPLY, data.bytes,
         [](const PeerRouter& r) { return r.netmask == 0xFFFF0000 && r.phone == "4711"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        host = VirtualHost();
        // Another kind's knob leaves this kind alone.
        start({std::string("restart-before-reply ") +
               (std::string(c.kind) == "put" ? "delete" : "put")});
        open();
        deliver(c.request, 2, c.payload);
        host.advance(10);
        ASSERT_EQ(of_code(c.reply).size(), 1u);
        host = VirtualHost();
        start({std::string("restart-before-reply ") + c.kind});
        open();
        deliver(c.request, 2, c.payload);
        host.advance(10);
        EXPECT_EQ(acks_of(2).size(), 1u);
        EXPECT_TRUE(of_code(c.reply).empty());
        EXPECT_TRUE(c.changed(router));
        EXPECT_EQ(router.session, SESSION_NONE);
        EXPECT_EQ(router.holder, 0u);
        EXPECT_EQ(host.events_starting("restarted before its reply"), 1);
        deliver(c.request, 3, c.payload);
        host.advance(10);
        EXPECT_EQ(acks_of(3).size(), 1u);
        EXPECT_TRUE(of_code(c.reply).empty());
        // Opened again, the router answers as before.
        deliver(MSG_OPEN_REQUEST, 4);
        host.advance(10);
        if (router.session == SESSION_PASSWORD) {
            const Sent asked = of_code(MSG_PASSWORD_REQUEST).back();
            WireReader w{asked.datagram.data(), asked.datagram.size()};
            deliver(MSG_PASSWORD_REPLY, 6, password_answer(w.u16(2), "neu", w.u16(4)));
            host.advance(10);
        }
        ASSERT_EQ(router.session, SESSION_OPEN);
        deliver(c.request, 5, c.payload);
        host.advance(10);
        EXPECT_EQ(of_code(c.reply).size(), 1u);
    }
}

// A unit replaced at the router's address: the first N scan requests are
// answered with the old hardware address, every later one with the new.
TEST_F(RouterKnobs, AReplacedUnitAnswersScansWithItsOwnHardwareAddress)
{
    start({"hw-change-after 2 00:a0:f9:00:00:99"});
    for (int i = 0; i < 4; ++i)
        deliver(MSG_SCAN_REQUEST, 0);
    host.advance(10);
    std::vector<Sent> answers = of_code(MSG_SCAN_REPLY);
    ASSERT_EQ(answers.size(), 4u);
    const uint8_t old_hw[6] = {0x00, 0xa0, 0xf9, 0x00, 0x00, 0x01};
    const uint8_t new_hw[6] = {0x00, 0xa0, 0xf9, 0x00, 0x00, 0x99};
    for (size_t i = 0; i < answers.size(); ++i) {
        const Bytes p = answers[i].payload();
        EXPECT_TRUE(std::equal(p.begin() + 2, p.begin() + 8, i < 2 ? old_hw : new_hw)) << i;
        EXPECT_EQ(WireReader({p.data(), p.size()}).u32(8), ROUTER) << i;
    }
}

// Every acknowledgement comes a second time, that much later; the request
// is handled once.
TEST_F(RouterKnobs, AnAcknowledgementComesAgainLate)
{
    start({"ack-again 65000", "ack-late 20"});
    open();
    const int64_t start_at = host.now;
    deliver(MSG_GET_ENTRY_REQUEST, 2, {PEER_TABLE_LINES, 0, 0});
    host.advance(100);
    ASSERT_EQ(acks_of(2).size(), 1u);
    EXPECT_EQ(acks_of(2)[0].at - start_at, 20);
    host.advance(64000);
    EXPECT_EQ(acks_of(2).size(), 1u);
    host.advance(1000);
    ASSERT_EQ(acks_of(2).size(), 2u);
    EXPECT_EQ(acks_of(2)[1].at - start_at, 65020);
    EXPECT_EQ(of_code(MSG_GET_ENTRY_REPLY).size(), 1u);
}

// ------------------------------------------------------------- script ---

TEST(RouterKnobScript, NewKnobsTakeTheirValuesAndRefuseBadOnes)
{
    PeerScript script;
    std::string why;
    ASSERT_TRUE(
        script_parse("router r1\naddress 10.77.0.2\n"
                     "delay 2000 2500 9\nrepeat process\nduplicate 10 4\n"
                     "send-corrupt 1\ntransit 20 15 6\nsend-transit 5\n"
                     "late-copy 10 40 PUT_ENTRY_REQUEST\nlose-request 11\n"
                     "counter-start 4294967295\nrepeat-late 4000\nforge 3000 12\n"
                     "lines-change add 8 3\nlines-change-at-reset delete 2\n"
                     "restart-before-reply set-password\nhw-change-after 3 00:a0:f9:00:00:99\n"
                     "ack-again 70000\n",
                     &script, &why))
        << why;
    const PeerKnobs& k = script.routers.at(0).knobs;
    EXPECT_EQ(k.delay_ms, 2000);
    EXPECT_EQ(k.delay_max_ms, 2500);
    EXPECT_EQ(k.delay_seed, 9u);
    EXPECT_EQ(k.repeat, REPEAT_PROCESS);
    EXPECT_EQ(k.duplicate.percent, 10);
    EXPECT_EQ(k.duplicate.seed, 4u);
    EXPECT_EQ(k.send_corrupt.percent, 1);
    EXPECT_EQ(k.transit.ms, 20);
    EXPECT_EQ(k.transit.spread, 15);
    EXPECT_EQ(k.transit.seed, 6u);
    EXPECT_EQ(k.send_transit.ms, 5);
    EXPECT_EQ(k.send_transit.spread, 0);
    EXPECT_EQ(k.late_copy, 10);
    EXPECT_EQ(k.late_copy_ms, 40);
    EXPECT_EQ(k.late_copy_of, MSG_PUT_ENTRY_REQUEST);
    EXPECT_EQ(k.lose_request, 11);
    EXPECT_EQ(k.lose_request_of, 0);
    EXPECT_EQ(k.counter_start, 4294967295u);
    EXPECT_EQ(k.repeat_late_ms, 4000);
    EXPECT_EQ(k.forge_rate, 3000);
    EXPECT_EQ(k.restart_before_reply, STATUS_KIND_SET_PASSWORD);
    EXPECT_EQ(k.hw_change_after, 3);
    EXPECT_EQ(k.hw_change[5], 0x99);
    EXPECT_EQ(k.ack_again_ms, 70000);
    EXPECT_EQ(k.forge_seed, 12u);
    EXPECT_EQ(k.lines_change.kind, LINES_ADD);
    EXPECT_EQ(k.lines_change.after, 8);
    EXPECT_EQ(k.lines_change.position, 3);
    EXPECT_EQ(k.lines_change_at_reset.kind, LINES_DELETE);
    EXPECT_EQ(k.lines_change_at_reset.position, 2);

    struct Bad {
        const char* line;
        const char* why;
    };
    const Bad bad[] = {
        {"delay 2500 2000", "expected delay MS [MAX_MS [SEED]]"},
        {"repeat twice", "expected repeat answer|process|ack-only"},
        {"repeat answer same", "expected repeat answer|process|ack-only [same-number]"},
        {"ack-late", "expected one value"},
        {"put-slot maybe", "expected yes or no"},
        {"duplicate 101", "expected duplicate PERCENT [SEED]"},
        {"send-corrupt", "expected send-corrupt PERCENT [SEED]"},
        {"transit 20 15 6 7", "expected transit MS [SPREAD [SEED]]"},
        {"late-copy 0 40", "expected late-copy N MS [CODE]"},
        {"restart-before-reply", "expected restart-before-reply put|delete"},
        {"restart-before-reply open", "expected restart-before-reply put|delete"},
        {"hw-change-after 3", "expected hw-change-after N HWADDR"},
        {"hw-change-after x 00:a0:f9:00:00:99", "expected hw-change-after N HWADDR"},
        {"hw-change-after 3 00:a0:f9", "expected hw-change-after N HWADDR"},
        {"ack-again", "expected one value"},
        {"lose-request 3 NO_SUCH", "expected lose-request N [CODE]"},
        {"lose-reply 0", "expected lose-reply N [CODE]"},
        {"counter-start 4294967296", "expected counter-start N"},
        {"repeat-late", "expected one value"},
        {"forge 100001", "expected forge RATE [SEED]"},
        {"forge", "expected forge RATE [SEED]"},
        {"lines-change move 1 0", "expected lines-change delete|add N POS"},
        {"lines-change delete 1", "expected lines-change delete|add N POS"},
        {"lines-change add 1 30", "expected lines-change delete|add N POS"},
        {"lines-change-at-reset delete", "expected lines-change-at-reset delete|add POS"},
        {"lines-change-at-reset add 0 1", "expected lines-change-at-reset delete|add POS"},
    };
    for (const Bad& b : bad) {
        PeerScript s;
        EXPECT_FALSE(
            script_parse(std::string("router r1\naddress 10.77.0.2\n") + b.line + "\n", &s, &why))
            << b.line;
        EXPECT_NE(why.find(b.why), std::string::npos) << why;
    }
}

}  // namespace
