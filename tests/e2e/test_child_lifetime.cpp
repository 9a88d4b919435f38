// A test process killed from outside (the runner's time limit) takes the
// programs it started with it: a simulated router left running would hold
// the runner's files open and keep the next run waiting.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "peer_process.h"
#include "test_network.h"

namespace {

constexpr int STARTED_WAIT_MS = 10000;  // the stand-in test has its router running by then
constexpr int ENDED_WAIT_MS = 5000;     // the router has ended by then after its test was killed

int pidfd_open(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// What a test does: starts its router, tells it here, and waits.
[[noreturn]] void stand_in_test(TestNetwork& net, int tell)
{
    PeerProcess peer(net, net.router(1),
                     {sim_router("r1", test_net_dotted(net.router_ip(1)), "00:a0:f9:00:00:01")});
    if (!peer.start())
        _exit(1);
    pid_t pid = peer.pid();
    if (write(tell, &pid, sizeof pid) != ssize_t(sizeof pid))
        _exit(1);
    for (;;)
        pause();
}

TEST(TestProcesses, AKilledTestLeavesNoRouterRunning)
{
    TestNetwork net(1);
    TEST_NETWORK_REQUIRE(net);
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(pipe_fds[0]);
        stand_in_test(net, pipe_fds[1]);
    }
    close(pipe_fds[1]);
    pid_t router = -1;
    pollfd p{pipe_fds[0], POLLIN, 0};
    if (poll(&p, 1, STARTED_WAIT_MS) == 1 &&
        read(pipe_fds[0], &router, sizeof router) != ssize_t(sizeof router))
        router = -1;
    close(pipe_fds[0]);
    // The router as a process of its own, to be watched after its parent
    // has gone.
    int watch = router > 0 ? pidfd_open(router) : -1;

    kill(test, SIGKILL);
    int status = 0;
    waitpid(test, &status, 0);
    ASSERT_GT(router, 0) << "the stand-in test did not start its router";
    ASSERT_GE(watch, 0) << "the router ended before its test";

    pollfd ended{watch, POLLIN, 0};
    bool gone = poll(&ended, 1, ENDED_WAIT_MS) == 1;
    if (!gone)
        kill(router, SIGKILL);
    close(watch);
    EXPECT_TRUE(gone) << "the router outlived the test that started it";
}

}  // namespace
