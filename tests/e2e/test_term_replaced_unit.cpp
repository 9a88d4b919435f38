// The router chosen from the list is the one opened: a unit replaced at its
// address between the scan and the choice (another hardware address
// answers there now), or no unit there any more, is refused before the
// open, naming the hardware addresses, and nothing is sent to change it.
#include "test_term_fixture.h"

namespace {

using namespace term_prompt;

constexpr int CODE_OPEN = 0x1001;
constexpr int CODE_SCAN = 0xF031;

using TermReplacedUnit = TermE2E;

TEST_F(TermReplacedUnit, ARouterThatNoLongerAnswersAsChosenIsNotOpened)
{
    TERM_NETWORK_REQUIRE();
    const struct {
        const char* what;
        const char* knob;  // after the three requests of the program's scan
        bool german;
        const char* said;
        size_t scans;  // the program's three, and its questions at the address
    } cases[] = {
        {"replaced", "hw-change-after 3 00:a0:f9:00:00:99", false,
         "Error: the router chosen (00-a0-f9-00-00-01) no longer answers at 10.77.0.2; router "
         "00-a0-f9-00-00-99 answers there now. It was not opened\n",
         4},
        {"replaced, German", "hw-change-after 3 00:a0:f9:00:00:99", true,
         "Fehler: der gewaehlte Router (00-a0-f9-00-00-01) antwortet nicht mehr unter "
         "10.77.0.2; dort antwortet jetzt Router 00-a0-f9-00-00-99. Er wurde nicht "
         "geoeffnet\n",
         4},
        {"gone", "silent-after 3", false,
         "Error: the router chosen (00-a0-f9-00-00-01) no longer answers at 10.77.0.2. It was "
         "not opened\n",
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimRouter r = router(1);
        r.lines.push_back(term_x75_line(0, "10.1.1.1", "555"));
        r.knobs = {c.knob};
        peers_.clear();
        PeerProcess* peer = start_peer(1, {r});
        ASSERT_NE(peer, nullptr);
        PtySession& s = start_routerconfig(c.german);
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1) << s.err();
        EXPECT_TRUE(expect(c.said)) << s.err();
        EXPECT_EQ(peer->requests(PeerLogLine::RX, CODE_SCAN).size(), c.scans);
        EXPECT_TRUE(peer->requests(PeerLogLine::RX, CODE_OPEN).empty()) << peer->log_text();
    }
}

}  // namespace
