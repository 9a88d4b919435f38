// Plain accounting of the terminal program through a network that reorders
// and duplicates datagrams both ways, against routers whose line targets
// count on with every request and that answer, handle or only acknowledge
// a request that arrives twice: each line target shows counters the router
// reported for it, or the program fails; it never shows another's.
#include "test_term_fixture.h"

#include <cstdio>
#include <sstream>

namespace {

constexpr int SLOW_MS = 90000;  // a walk that reads again after a doubling, each after a quiet time
constexpr int LINES = 20;

// The charge of each line target in the accounting report, in its order.
std::vector<unsigned> shown_charges(const std::string& out)
{
    std::vector<unsigned> found;
    for (size_t at = out.find("\ncharge "); at != std::string::npos;
         at = out.find("\ncharge ", at + 1)) {
        unsigned v = 0;
        if (std::sscanf(out.c_str() + at + 8, "%u", &v) == 1)
            found.push_back(v);
    }
    return found;
}

// The charges the router reported for `position` in plain reads.
std::vector<unsigned> reported(PeerProcess* peer, int position)
{
    std::vector<unsigned> out;
    std::string prefix = "reported read position=" + std::to_string(position) + " counters=";
    for (const std::string& e : peer->events("r1")) {
        if (e.compare(0, prefix.size(), prefix) == 0)
            out.push_back(unsigned(std::stoul(e.substr(prefix.size()))));
    }
    return out;
}

class TermExchange : public TermE2E, public ::testing::WithParamInterface<const char*> {};

TEST_P(TermExchange, SlowPlainAccountingThroughReorderingAndDuplicationShowsOnlyOwnCounters)
{
    TERM_NETWORK_REQUIRE();
    int completed = 0;
    for (int seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        peers_.clear();
        SimRouter r = router(1);
        for (int i = 0; i < LINES; ++i) {
            SimLine l =
                term_x75_line(i, "10.1.0." + std::to_string(i + 1), "07" + std::to_string(i));
            l.counters[0] = uint32_t(100 * (i + 1) + 1);
            r.lines.push_back(l);
        }
        std::string s = std::to_string(seed);
        r.knobs = {std::string("repeat ") + GetParam(),
                   "count 1",
                   "transit 20 15 " + s,
                   "send-transit 20 15 " + s + "1",
                   "duplicate 10 " + s + "2",
                   "send-duplicate 10 " + s + "3"};
        PeerProcess* peer = start_peer(1, {r});
        ASSERT_NE(peer, nullptr);
        PtySession& session = run({"accounting", "-ip", "10.77.0.2"});
        int status = session.wait_exit(SLOW_MS);
        if (status != 0)
            continue;  // a failure the program reported is no wrong data
        ++completed;
        std::vector<unsigned> shown = shown_charges(session.out());
        ASSERT_EQ(shown.size(), size_t(LINES)) << session.out();
        for (int i = 0; i < LINES; ++i) {
            std::vector<unsigned> own = reported(peer, i);
            EXPECT_NE(std::find(own.begin(), own.end(), shown[size_t(i)]), own.end())
                << "position " << i << " shows " << shown[size_t(i)] << "\n"
                << peer->log_text();
        }
    }
    EXPECT_GE(completed, 2);
}

// Each repeat mode, and three readings in a row, run in-process on virtual
// time over many seeds (tests/unit/test_late_copies_inprocess.cpp); the
// program meets the network in one mode here.
INSTANTIATE_TEST_SUITE_P(Modes, TermExchange, ::testing::Values("answer"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
