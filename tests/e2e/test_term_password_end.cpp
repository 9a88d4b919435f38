// A password change that the router took, with the run ended by a signal
// while the router is being closed: the user is told that the router took
// it, and the run ends by the signal.
#include "test_term_fixture.h"

#include <csignal>

namespace {

class TermPasswordEnd : public TermE2E {};

TEST_F(TermPasswordEnd, SignalWhileClosingSaysTheRouterTookThePassword)
{
    TERM_NETWORK_REQUIRE();
    using namespace term_prompt;
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        peers_.clear();
        SimRouter r = router(1);
        r.isdn = 1;
        r.firmware = "2.10";
        r.filters.push_back(sim_filter(0, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 0, 1, 0));
        // The close is still under way when the signal comes.
        r.knobs = {"delay 300"};
        PeerProcess* peer = start_peer(1, {r});
        ASSERT_NE(peer, nullptr);
        PtySession& s = start_routerconfig();
        keep_addresses();
        ask(CHANGE_PW, "y");
        ask(NEW_PW, "neu");
        ask(RETYPE_PW, "neu");
        ask(EXCLUSIVE, "n");
        ask(SAVE, "y");
        ASSERT_TRUE(peer->wait_event("r1", "password changed to", TERM_WAIT_MS)) << s.err();
        ASSERT_TRUE(peer->wait_event("r1", "closed station=10.77.0.1", TERM_WAIT_MS)) << s.err();
        s.signal(sig);
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 128 + sig) << s.err();
        EXPECT_TRUE(expect("Set new password\n")) << s.err();
        EXPECT_TRUE(
            expect("The router took the password change (with the exclusive configuration)\n"))
            << s.err();
    }
}

}  // namespace
