// Numbered datagrams from addresses on the link that nobody owns, thousands
// a second, while the terminal program downloads firmware: the program's
// own sends (scans, the reset request, the open, the chunks) go out as
// they would without them, and the router ends with the new image and its
// configuration.
#include "test_term_fixture.h"

#include <chrono>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

constexpr int DOWNLOAD_MS = 180000;   // the whole download, acknowledgements held up included
constexpr int DOWNLOAD_ALONE_S = 10;  // about as long as it takes with no stranger on the link
constexpr int FORGE_RATE = 3000;      // forged datagrams a second

// The forged datagrams the peer's socket took, one count a second, from its
// lines "forged N datagrams from strangers (M not sent)". The first count is
// of the part of a second after the station was first heard.
std::vector<long> forged_sent_per_second(const PeerProcess& peer)
{
    std::vector<long> out;
    for (const std::string& e : peer.events("-")) {
        long tried = 0, refused = 0;
        if (std::sscanf(e.c_str(), "forged %ld datagrams from strangers (%ld not sent)", &tried,
                        &refused) == 2)
            out.push_back(tried - refused);
    }
    return out;
}

using TermStrangers = TermE2E;

TEST_F(TermStrangers, SlowDownloadUnderThousandsOfForgedDatagramsASecondEndsReady)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = dss1_router_with_images();
    ASSERT_FALSE(HasFatalFailure());
    r.lines.push_back(term_x75_line(0, "10.1.0.1", "0710"));
    r.routes.push_back(sim_route(0, "255.255.255.0", "10.2.0.0", "10.1.0.1"));
    r.knobs = {"forge " + std::to_string(FORGE_RATE) + " 7"};
    PeerProcess* peer = start_peer(1, {r});
    ASSERT_NE(peer, nullptr);
    PtySession& s = start_routerconfig(false, DOWNLOAD_MS);
    ASSERT_TRUE(new_firmware_saved(term_prompt::MODE, DOWNLOAD_MS));
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(s.wait_exit(DOWNLOAD_MS), 0) << s.err();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - started);
    // Alone on the link the download takes about 9 s; the strangers' datagrams
    // must not hold up the program's own.
    EXPECT_LT(seconds.count(), DOWNLOAD_ALONE_S * 2) << s.err();
    EXPECT_NE(s.err().find("\nReady\n", seen_), std::string::npos) << s.err();
    ASSERT_TRUE(peer->wait_event("r1", "forging " + std::to_string(FORGE_RATE) + " a second"))
        << "the case happened";
    // The rate was reached on the link: the full seconds, taken together,
    // carried the set rate (a second the peer ran late in is made up in the
    // next, so single seconds may differ).
    std::vector<long> sent = forged_sent_per_second(*peer);
    ASSERT_GE(sent.size(), 4u) << peer->log_text();
    double mean = std::accumulate(sent.begin() + 1, sent.end(), 0.0) / double(sent.size() - 1);
    EXPECT_NEAR(mean, FORGE_RATE, FORGE_RATE * 0.02) << ::testing::PrintToString(sent);
    ASSERT_TRUE(peer->wait_event("r1", "restarted address=10.77.0.2")) << peer->log_text();
    peer->stop();
    SimRouter now;
    ASSERT_TRUE(peer->router("r1", &now)) << peer->error();
    ASSERT_EQ(now.lines.size(), 1u) << "the configuration came with the image";
    EXPECT_EQ(now.lines[0].host, "10.1.0.1");
    ASSERT_EQ(now.routes.size(), 1u);
    EXPECT_EQ(now.routes[0].match, "10.2.0.0");
    EXPECT_EQ(now.firmware, "3.00");
}

}  // namespace
