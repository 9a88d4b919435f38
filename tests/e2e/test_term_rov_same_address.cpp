// The router overview with two routers that answer at one address: both
// are listed, each with the mark, whether their states differ or not.
#include "test_term_fixture.h"

namespace {

// The fixture adds nothing of its own; each case below builds its own routers and peers.
class TermRovSameAddress : public TermE2E {};

TEST_F(TermRovSameAddress, TwoRoutersAtOneAddressAreBothListedWithTheMark)
{
    TERM_NETWORK_REQUIRE();
    const std::string rule = "----------------------------\n";
    const struct {
        const char* name;
        bool differ;  // the second router has a connected channel
        bool german;
    } cases[] = {
        {"same states", false, false}, {"other states", true, false}, {"german", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Peers of the previous case are dropped, so every case starts with only the routers it
        // builds.
        peers_.clear();
        SimRouter first = router(1);
        first.isdn = 1;
        first.firmware = "2.10";
        // Second router: it takes router 1's address but has its own hardware address, so two
        // routers answer at 10.77.0.2.
        SimRouter second =
            sim_router("r2", test_net_dotted(net().router_ip(1)), "00:a0:f9:00:00:02");
        second.isdn = 1;
        second.firmware = "2.10";
        if (c.differ) {
            second.channel[0].state = 3;
            second.channel[0].peer = "10.9.8.7";
            second.channel[0].phone = "0301234";
        }
        SimRouter other = router(2);
        other.isdn = 1;
        other.firmware = "2.10";
        // First and other run in peer 1 and second in peer 2, so the two routers that share an
        // address come from different peers.
        ASSERT_NE(start_peer(1, {first, other}), nullptr);
        ASSERT_NE(start_peer(2, {second}), nullptr);
        PtySession& s = run({"rov"}, c.german);
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0) << s.err();
        const std::string mark = c.german ? "  <- gleiche Adresse" : "  <- same address";
        const std::string shared = "Router           10.77.0.2" + mark + "\n";
        EXPECT_EQ(term_count(s.out(), shared), 2u) << s.out();
        EXPECT_EQ(term_count(s.out(), "Router           10.77.0.3\n"), 1u) << s.out();
        EXPECT_EQ(term_count(s.out(), rule), 6u) << s.out();
        const std::string connected =
            c.german ? "Kanal 1          verbunden\n" : "Channel 1        Connected\n";
        // Only second gets a connected channel 1, so the connected line appears once when the
        // states differ and not at all when they are the same.
        EXPECT_EQ(term_count(s.out(), connected), c.differ ? 1u : 0u) << s.out();
    }
}

}  // namespace
