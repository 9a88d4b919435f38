// What the terminal program says when it cannot know what the router did:
// the router took a password change and restarted before its reply left.
// The change is not said to have failed; the user learns that the old
// password may no longer open the router, and it does not.
#include "test_term_fixture.h"

namespace {

using namespace term_prompt;

class TermUnknownOutcome : public TermE2E {};

TEST_F(TermUnknownOutcome, SlowAPasswordChangeWhoseReplyWasLostMayHaveBeenTaken)
{
    TERM_NETWORK_REQUIRE();
    SaveFileLock lock;
    std::remove("/tmp/save.cfg");
    SimRouter r = router(1);
    r.phone = "0301234";
    r.password = "geheim";
    r.lines.push_back(term_x75_line(0, "10.1.1.1", "555"));
    r.knobs = {"restart-before-reply set-password"};
    PeerProcess* peer = start_peer(1, {r});
    ASSERT_NE(peer, nullptr);
    PtySession& s = start_routerconfig();
    ask(" Password --> ", "geheim");
    ASSERT_TRUE(keep_addresses());
    ask(CHANGE_PW, "y");
    ask(NEW_PW, "neu");
    ask(RETYPE_PW, "neu");
    ask(EXCLUSIVE, "n");
    ask(SAVE, "y");
    // The reply is awaited for its whole time after the acknowledgement.
    EXPECT_EQ(s.wait_exit(60000), 1) << s.err();
    EXPECT_EQ(s.err().substr(seen_),
              "Set new password\n"
              "Error: the router acknowledged the password change but never answered; it may or "
              "may not have taken it, and the old password may no longer open the router\n"
              "The router may or may not have taken the password change (with the exclusive "
              "configuration)\n"
              "Configuration saved to file /tmp/save.cfg\n"
              "Abort...\n");
    std::remove("/tmp/save.cfg");
    ASSERT_TRUE(peer->wait_event("r1", "restarted before its reply"));
    peer->stop();
    SimRouter now;
    ASSERT_TRUE(peer->router("r1", &now)) << peer->error();
    EXPECT_EQ(now.password, "neu") << "the router took the change it was not heard to take";
}

}  // namespace
