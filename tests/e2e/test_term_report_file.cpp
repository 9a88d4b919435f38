// The report file named with -f: a file already at the name is replaced
// only by a complete report, never by an empty or unfinished one; the
// counters of an unfinished read and reset still reach the user.
#include "test_term_fixture.h"

#include <dirent.h>

#include <csignal>

namespace {

constexpr const char* OLD_REPORT = "Router        10.1.0.1\ncharge         777 units\n";

class TermReportFile : public TermE2E {
protected:
    // Router 1 with three line targets whose charge is 1001 ...; every
    // reply waits `delay_ms`.
    PeerProcess* start_router(int delay_ms)
    {
        SimRouter r = router(1);
        for (int i = 0; i < 3; ++i) {
            SimLine l = term_x75_line(i, "10.1.0." + std::to_string(i + 1), "0721");
            l.counters[0] = static_cast<uint32_t>(1001 + i);
            r.lines.push_back(l);
        }
        r.filters = {sim_filter(0, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 0, 1, 0)};
        if (delay_ms > 0)
            r.knobs.push_back("delay " + std::to_string(delay_ms));
        return start_peer(1, {r});
    }

    // The names in the test's directory that start with `base`.
    std::vector<std::string> names_of(const std::string& base)
    {
        std::vector<std::string> names;
        DIR* d = opendir(dir_.c_str());
        if (d == nullptr)
            return names;
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).compare(0, base.size(), base) == 0)
                names.push_back(e->d_name);
        closedir(d);
        return names;
    }
};

// Ended before, or half-way through, the walk: the old file stays as it was
// and nothing new is left beside it; ended after the walk, the new report
// takes its place.
TEST_F(TermReportFile, AnExistingFileIsReplacedOnlyByACompleteReport)
{
    TERM_NETWORK_REQUIRE();
    const struct {
        const char* name;
        const char* wait_for;  // the router's event after which the run is ended; null: not ended
        int sig;               // 0: "quit" is typed
        bool replaced;
        bool reported;  // the run had reported something
    } cases[] = {
        {"SIGINT at the open", "open accepted", SIGINT, false, false},
        {"SIGTERM at the open", "open accepted", SIGTERM, false, false},
        {"quit at the open", "open accepted", 0, false, false},
        {"SIGTERM after two resets", "accounting reset position=1", SIGTERM, false, true},
        {"not ended", nullptr, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peers_.clear();
        const std::string file = path("counters.acc");
        term_write_file(file, OLD_REPORT);
        PeerProcess* peer = start_router(c.wait_for != nullptr ? 200 : 0);
        ASSERT_NE(peer, nullptr);
        PtySession& s = run({"accounting", "-reset", "-ip", "10.77.0.2", "-f", file});
        if (c.wait_for != nullptr) {
            ASSERT_TRUE(peer->wait_event("r1", c.wait_for, TERM_WAIT_MS)) << s.err();
            if (c.sig != 0)
                s.signal(c.sig);
            else
                s.type("quit");
        }
        const int status = s.wait_exit(TERM_WAIT_MS);
        EXPECT_NE(status, -1) << s.err();
        if (c.sig != 0) {
            EXPECT_EQ(status, 128 + c.sig) << s.err();
        }
        const std::string now = term_read_file(file);
        if (c.replaced) {
            EXPECT_NE(now.find("charge         1001 units\n"), std::string::npos) << now;
        } else {
            EXPECT_EQ(now, OLD_REPORT);
            // Said when there was a report to keep out.
            EXPECT_EQ(s.err().find("The file " + file + " is kept as it was") != std::string::npos,
                      c.reported)
                << s.err();
        }
        EXPECT_EQ(names_of("counters.acc"), std::vector<std::string>{"counters.acc"});
        // The counters the router cleared are shown all the same.
        peer->stop();
        SimRouter after;
        ASSERT_TRUE(peer->router("r1", &after));
        for (const SimLine& l : after.lines) {
            if (l.counters[0] != 0 || c.replaced)
                continue;
            char line[64];
            std::snprintf(line, sizeof line, "charge    %9u units\n", 1001u + l.index);
            EXPECT_NE(s.err().find(line), std::string::npos) << s.err();
        }
    }
}

}  // namespace
