// The terminal program's accounting against routers and networks that send
// a reply again long after the request, or its acknowledgement long after
// the reply: every counter shown is the one the router reported for that
// line target (a read and reset: what it cleared, or no more than that
// where it is marked as a lower bound), the right password is taken, and
// the run ends.
//
// The line targets count on with every request the router handles, so a
// reply taken for another's shows other numbers. The network's faults
// follow set seeds, chosen among those that showed a fault. The same
// router scripts run in-process on virtual time over many seeds
// (tests/unit/test_late_copies_inprocess.cpp), two runs in a row among
// them; here the whole program meets them once.
#include "test_term_fixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

namespace {

constexpr int LINES = 20;
constexpr int LOSSY_MS = 600000;  // a walk at 10 % loss with replies 4 s late
constexpr const char* R1 = "10.77.0.2";

using Counters = std::array<uint64_t, SIM_COUNTERS>;  // in the router's order

// One line target as the report shows it.
struct Shown {
    Counters counters{};  // charge, calls out and in, packets out and in, bytes out and in
    bool at_least = false;
};

// The line targets of an accounting report by host, in the router's
// order of counters.
std::map<std::string, Shown> report(const std::string& out)
{
    std::map<std::string, Shown> found;
    const std::string head = "Router        ";
    for (size_t at = out.find(head); at != std::string::npos;) {
        size_t next = out.find(head, at + 1);
        std::string block =
            out.substr(at, next == std::string::npos ? std::string::npos : next - at);
        at = next;
        char host[64] = {};
        unsigned calls_in = 0, calls_out = 0, packets_in = 0, packets_out = 0, bytes_in = 0,
                 bytes_out = 0, charge = 0;
        size_t calls = block.find("Calls"), charge_at = block.find("charge");
        if (std::sscanf(block.c_str(), "Router        %63s", host) != 1 ||
            calls == std::string::npos || charge_at == std::string::npos ||
            std::sscanf(block.c_str() + calls, "Calls %u %u Packets %u %u Bytes %u %u", &calls_in,
                        &calls_out, &packets_in, &packets_out, &bytes_in, &bytes_out) != 6 ||
            std::sscanf(block.c_str() + charge_at, "charge %u", &charge) != 1)
            continue;
        Shown s;
        s.counters = {charge, calls_out, calls_in, packets_out, packets_in, bytes_out, bytes_in};
        s.at_least = block.find("at least") != std::string::npos;
        found[host] = s;
    }
    return found;
}

std::string text_of(const Counters& c)
{
    std::string s;
    for (uint64_t v : c)
        s += (s.empty() ? "" : ",") + std::to_string(v);
    return s;
}

std::string host(int i)
{
    return "10.1.0." + std::to_string(i + 1);
}

class TermLateCopies : public TermE2E {
protected:
    // Router 1 with LINES line targets whose counters differ from each
    // other's and grow by one with every request the router handles.
    SimRouter counting_router(const std::vector<std::string>& knobs)
    {
        SimRouter r = router(1);
        for (int i = 0; i < LINES; ++i) {
            SimLine l = term_x75_line(i, host(i), "07" + std::to_string(10 + i));
            const uint32_t c[SIM_COUNTERS] = {uint32_t(100 * (i + 1) + 1),
                                              uint32_t(i + 2),
                                              uint32_t(i + 3),
                                              uint32_t(i + 4),
                                              uint32_t(i + 5),
                                              uint32_t(i + 6),
                                              uint32_t(1000 + i)};
            std::copy(std::begin(c), std::end(c), l.counters);
            r.lines.push_back(l);
        }
        r.knobs = {"count 1"};
        r.knobs.insert(r.knobs.end(), knobs.begin(), knobs.end());
        return r;
    }

    // What the router reported for each position: its reads and its resets,
    // from its event `from` on.
    static std::vector<std::map<std::string, std::vector<Counters>>> reported(PeerProcess* peer,
                                                                              size_t from = 0)
    {
        std::vector<std::map<std::string, std::vector<Counters>>> out(LINES);
        std::vector<std::string> events = peer->events("r1");
        for (size_t n = from; n < events.size(); ++n) {
            const std::string& e = events[n];
            char kind[8] = {};
            int position = -1;
            unsigned long v[SIM_COUNTERS] = {};
            if (std::sscanf(e.c_str(),
                            "reported %7s position=%d counters=%lu,%lu,%lu,%lu,%lu,%lu,%lu", kind,
                            &position, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]) != 9 ||
                position < 0 || position >= LINES)
                continue;
            Counters c;
            std::copy(std::begin(v), std::end(v), c.begin());
            out[size_t(position)][kind].push_back(c);
        }
        return out;
    }

    // Every line target is shown with counters the router reported for it
    // (from its event `from` on): a plain read, one of those it read; a
    // reset, what it cleared, exact where it reset once, or a lower bound
    // ("at least") no higher than what it cleared; with `exact`, a lower
    // bound only where it reset more than once.
    void expect_own_counters(PeerProcess* peer, const std::string& out, bool reset, bool exact,
                             size_t from = 0)
    {
        std::map<std::string, Shown> shown = report(out);
        auto router_said = reported(peer, from);
        ASSERT_EQ(shown.size(), size_t(LINES)) << out;
        for (int i = 0; i < LINES; ++i) {
            SCOPED_TRACE(host(i));
            const Shown& s = shown[host(i)];
            const auto& reads = router_said[size_t(i)]["read"];
            const auto& resets = router_said[size_t(i)]["reset"];
            if (!reset) {
                EXPECT_FALSE(s.at_least);
                EXPECT_TRUE(std::find(reads.begin(), reads.end(), s.counters) != reads.end())
                    << "shown " << text_of(s.counters) << ", the router read "
                    << (reads.empty() ? std::string("none") : text_of(reads.back()));
                continue;
            }
            ASSERT_FALSE(resets.empty()) << "shown as reset, never reset";
            if (!s.at_least) {
                ASSERT_EQ(resets.size(), 1u) << "reset twice, shown as exact";
                EXPECT_EQ(text_of(s.counters), text_of(resets[0]));
                continue;
            }
            if (exact) {
                EXPECT_GT(resets.size(), 1u) << "\"at least\" where the router reset once";
            }
            for (int k = 0; k < SIM_COUNTERS; ++k) {
                uint64_t cleared = 0;
                for (const Counters& c : resets)
                    cleared += c[size_t(k)];
                EXPECT_LE(s.counters[size_t(k)], cleared) << "counter " << k;
            }
        }
    }

    // How many times the router's log shows `text` in an event.
    static size_t events_with(PeerProcess* peer, const std::string& text)
    {
        size_t n = 0;
        for (const std::string& e : peer->events("r1"))
            n += e.find(text) != std::string::npos;
        return n;
    }
};

// At 10 % loss each way, a router that answers a repeated request with the
// reply it kept, 4 s later: the kept replies come while later line targets
// are read, and none is taken for theirs.
TEST_F(TermLateCopies, SlowPlainAccountingAtTenPercentLossTakesNoLateKeptReplyForAnothers)
{
    TERM_NETWORK_REQUIRE();
    const int seed = 5;
    PeerProcess* peer = start_peer(
        1, {counting_router({"repeat answer", "repeat-late 4000", "loss 10 " + std::to_string(seed),
                             "send-loss 10 " + std::to_string(seed + 100000)})});
    ASSERT_NE(peer, nullptr);
    PtySession& s = run({"accounting", "-ip", R1});
    ASSERT_EQ(s.wait_exit(LOSSY_MS), 0) << s.err() << peer->log_text();
    EXPECT_GT(events_with(peer, "answered again in 4000 ms: 3012"), 0u) << "the case happened";
    expect_own_counters(peer, s.out(), false, false);
    if (HasFailure())
        ADD_FAILURE() << "the router's log:\n" << peer->log_text();
}

// Counters just below 2^32 that wrap between the read that precedes a
// reset and the reset: a wrap is no second reset, and each line target is
// shown exactly as cleared.
TEST_F(TermLateCopies, CountersThatWrapDuringAResetAreShownExactlyAsCleared)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = counting_router({"counter-start 4294967265"});
    PeerProcess* peer = start_peer(1, {r});
    ASSERT_NE(peer, nullptr);
    PtySession& s = run({"accounting", "-ip", R1, "-reset"});
    int status = s.wait_exit(TERM_WAIT_MS * 4);
    ASSERT_NE(status, -1) << "hung:\n" << s.err() << peer->log_text();
    expect_own_counters(peer, s.out(), true, true);
    EXPECT_EQ(status, 0) << s.err();
    auto said = reported(peer);
    int wrapped = 0;
    for (int i = 0; i < LINES; ++i) {
        const auto& reads = said[size_t(i)]["read"];
        const auto& resets = said[size_t(i)]["reset"];
        for (int k = 0; k < SIM_COUNTERS && !reads.empty() && !resets.empty(); ++k)
            wrapped += reads.back()[size_t(k)] > resets.front()[size_t(k)];
    }
    EXPECT_GT(wrapped, 0) << "the case happened:\n" << peer->log_text();
}

}  // namespace
