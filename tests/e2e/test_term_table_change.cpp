// The router's line-target table changes while the accounting sub-command
// walks it (another program of the workstation deletes a line target): no
// counters are shown under a line target that may not be their own, what a
// reset cleared there is kept with its position and the line targets it may
// belong to, the user is told, and the run does not end with status 0.
#include "test_term_fixture.h"

namespace {

constexpr int LINES = 8;
constexpr int WALK_WAIT_MS = 60000;  // the walk, its names read again and the close

class TermTableChange : public TermE2E {
protected:
    // Router 1 with LINES line targets 10.1.0.1 ... whose charge is 1001 ...
    PeerProcess* start_router(const std::string& knob)
    {
        SimRouter r = router(1);
        for (int i = 0; i < LINES; ++i) {
            SimLine l = term_x75_line(i, host(i), phone(i));
            for (int k = 0; k < SIM_COUNTERS; ++k)
                l.counters[k] = static_cast<uint32_t>(1000 * (k + 1) + i + 1);
            r.lines.push_back(l);
        }
        r.filters = {sim_filter(0, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 0, 1, 0)};
        r.knobs = {knob};
        return start_peer(1, {r});
    }

    static std::string host(int i) { return "10.1.0." + std::to_string(i + 1); }
    static std::string phone(int i) { return "07210" + std::to_string(i); }

    static std::string charge_line(int i)
    {
        char text[64];
        std::snprintf(text, sizeof text, "charge    %9u units\n", 1001u + i);
        return text;
    }

    // The block of line target i in the report, up to its closing dashes.
    static std::string block_of(const std::string& out, int i)
    {
        const size_t at = out.find("Router        " + host(i) + "\n");
        if (at == std::string::npos)
            return "";
        const size_t end = out.find("-----------------------------\n", at);
        return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
};

// A plain reading with a line target deleted after six requests (the report
// to a file), and a read and reset with one deleted between the plain read
// of the fourth position and its reset (the report on the screen).
TEST_F(TermTableChange, ATableChangedDuringTheWalkShowsNoCountersUnderAnotherLineTarget)
{
    TERM_NETWORK_REQUIRE();
    const struct {
        const char* knob;
        bool reset;
        bool to_file;
        int first_moved;  // 0-based: the first position the change moved
    } cases[] = {
        {"lines-change delete 6 2", false, true, 2},
        {"lines-change-at-reset delete 3", true, false, 3},
    };
    const std::string file = path("counters.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.knob);
        peers_.clear();
        PeerProcess* peer = start_router(c.knob);
        ASSERT_NE(peer, nullptr);
        std::vector<std::string> args = {"accounting", "-ip", "10.77.0.2"};
        if (c.reset)
            args.push_back("-reset");
        if (c.to_file) {
            args.push_back("-f");
            args.push_back(file);
        }
        PtySession& s = run(args);
        EXPECT_EQ(s.wait_exit(WALK_WAIT_MS), 1) << s.err();
        const std::string out = c.to_file ? term_read_file(file) : s.out();
        for (int i = 0; i < LINES; ++i) {
            SCOPED_TRACE(host(i));
            const std::string block = block_of(out, i);
            ASSERT_FALSE(block.empty()) << out;
            if (i < c.first_moved) {
                EXPECT_NE(block.find(charge_line(i)), std::string::npos) << block;
            } else {
                EXPECT_NE(block.find("not known: the line-target table changed during the "
                                     "reading\n"),
                          std::string::npos)
                    << block;
                EXPECT_EQ(block.find("charge"), std::string::npos) << block;
            }
        }
        EXPECT_NE(s.err().find("Error: the line-target table of the router changed during the "
                               "reading"),
                  std::string::npos)
            << s.err();
        if (c.reset) {
            // Position 4 (from 1) now held the fifth line target: its
            // counters were cleared, and are kept under both names.
            const std::string kept = "Counts the router cleared at position 4, of " + host(3) +
                                     " (" + phone(3) + ") or of " + host(4) + " (" + phone(4) +
                                     "):\n";
            const size_t at = out.find(kept);
            ASSERT_NE(at, std::string::npos) << out;
            EXPECT_NE(out.find(charge_line(4), at), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find("Counts the router cleared"), std::string::npos) << out;
        }
        peer->stop();
    }
}

}  // namespace
