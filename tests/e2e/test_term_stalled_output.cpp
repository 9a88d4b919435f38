// A standard output that nobody reads (a pager left open, a stalled
// consumer) never holds the router: the counters of a read and reset that
// cannot be written within a few seconds go to a file of the user's own,
// its name goes to standard error, and a signal ends the run at once.
#include "test_term_fixture.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace {

constexpr int LINES = 20;
constexpr int PIPE_CAPACITY = 4096;  // the smallest a pipe takes
constexpr int WALK_WAIT_MS = 30000;
constexpr int END_WAIT_MS = 5000;  // from the signal, or from the report

class TermStalledOutput : public TermE2E {
protected:
    void TearDown() override
    {
        for (int fd : stalled_)
            if (fd >= 0)
                close(fd);
        TermE2E::TearDown();
    }

    // Router 1 with LINES line targets whose charge is 1001 ...
    PeerProcess* start_router()
    {
        SimRouter r = router(1);
        for (int i = 0; i < LINES; ++i) {
            SimLine l = term_x75_line(i, host(i), "07210" + std::to_string(i));
            for (int k = 0; k < SIM_COUNTERS; ++k)
                l.counters[k] = static_cast<uint32_t>(1000 * (k + 1) + i + 1);
            r.lines.push_back(l);
        }
        r.filters = {sim_filter(0, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 0, 1, 0)};
        return start_peer(1, {r});
    }

    static std::string host(int i) { return "10.1.0." + std::to_string(i + 1); }

    static std::string charge_line(int i)
    {
        char text[64];
        std::snprintf(text, sizeof text, "charge    %9u units\n", 1001u + i);
        return text;
    }

    // A pipe of the smallest capacity whose read end this test keeps and
    // never reads; the write end is inherited by the program.
    bool make_stalled_pipe()
    {
        if (pipe(stalled_) != 0)
            return false;
        fcntl(stalled_[0], F_SETFD, FD_CLOEXEC);
        return fcntl(stalled_[1], F_SETPIPE_SZ, PIPE_CAPACITY) >= 0;
    }

    // True once the pipe is full: the program has more to write.
    bool wait_pipe_full(int timeout_ms)
    {
        for (int waited = 0; waited < timeout_ms; waited += 10) {
            int queued = 0;
            if (ioctl(stalled_[0], FIONREAD, &queued) == 0 && queued >= PIPE_CAPACITY)
                return true;
            usleep(10000);
        }
        return false;
    }

    int stalled_[2] = {-1, -1};
};

// The run ends by itself a few seconds after the report stalled, or at once
// on a signal; either way the router is closed and every counter it cleared
// is in "/tmp/save.acc" (the test's own /tmp), named on standard error.
TEST_F(TermStalledOutput, CountersOfAStalledOutputGoToAFileAndTheRouterIsFreed)
{
    TERM_NETWORK_REQUIRE();
    const struct {
        const char* name;
        int sig;       // 0: nothing is sent
        bool hang_up;  // the terminal is closed (standard error goes with it)
        int status;
    } cases[] = {
        {"nothing sent", 0, false, 1},
        {"SIGTERM", SIGTERM, false, 128 + SIGTERM},
        {"SIGINT", SIGINT, false, 128 + SIGINT},
        {"SIGHUP", SIGHUP, false, 128 + SIGHUP},
        {"terminal closed", 0, true, 128 + SIGHUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peers_.clear();
        unlink("/tmp/save.acc");
        for (int& fd : stalled_) {
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
        SaveFileLock lock;
        PeerProcess* peer = start_router();
        ASSERT_NE(peer, nullptr);
        ASSERT_TRUE(make_stalled_pipe());
        PtySession& s =
            run_argv({"/bin/sh", "-c",
                      std::string("exec '") + TERM_PROGRAM +
                          "' accounting -reset -ip 10.77.0.2 >&" + std::to_string(stalled_[1])});
        close(stalled_[1]);
        stalled_[1] = -1;
        ASSERT_TRUE(peer->wait_event("r1", "accounting reset position=" + std::to_string(LINES - 1),
                                     WALK_WAIT_MS))
            << s.err();
        ASSERT_TRUE(wait_pipe_full(TERM_WAIT_MS)) << s.err();
        const auto from = std::chrono::steady_clock::now();
        if (c.sig != 0)
            s.signal(c.sig);
        if (c.hang_up)
            s.hang_up();
        EXPECT_EQ(s.wait_exit(END_WAIT_MS), c.status) << s.err();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - from);
        EXPECT_LT(took.count(), END_WAIT_MS);
        EXPECT_TRUE(peer->wait_event("r1", "closed station=10.77.0.1", 1000))
            << "the router is closed";
        struct stat info {};
        ASSERT_EQ(stat("/tmp/save.acc", &info), 0) << "no file of the counters\n" << s.err();
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        const std::string saved = term_read_file("/tmp/save.acc");
        for (int i = 0; i < LINES; ++i) {
            EXPECT_NE(saved.find("Router        " + host(i) + "\n"), std::string::npos) << i;
            EXPECT_NE(saved.find(charge_line(i)), std::string::npos) << i;
        }
        if (!c.hang_up) {
            EXPECT_NE(s.err().find("/tmp/save.acc"), std::string::npos) << s.err();
        }
    }
}

}  // namespace
