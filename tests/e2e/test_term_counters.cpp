// Counters that the router has cleared, end to end: whatever ends a read and
// reset (quit, a signal, the end of the input, a router that stops
// answering) or keeps its report from being written (a full standard output,
// a report file on a full file system), every line target whose counters the
// router has reset is shown with the values it had, or named as reset
// unseen, and the run does not end with status 0.
#include "test_term_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

constexpr int LINES = 8;
// The whole walk over a slow router, or its end when the router falls
// silent: past the program's give-up on an unacknowledged message (seven
// tries, 52 s at the most), which under load takes longer than on an idle
// machine.
constexpr int WALK_WAIT_MS = 60000;

class TermCounters : public TermE2E {
protected:
    // Router 1 with LINES line targets 10.1.0.1 ... whose charge is 1001 ...;
    // every reply waits `delay_ms`.
    PeerProcess* start_router(int delay_ms, const std::vector<std::string>& knobs = {})
    {
        SimRouter r = router(1);
        for (int i = 0; i < LINES; ++i) {
            SimLine l = term_x75_line(i, host(i), "07210" + std::to_string(i));
            for (int k = 0; k < SIM_COUNTERS; ++k)
                l.counters[k] = static_cast<uint32_t>(1000 * (k + 1) + i + 1);
            r.lines.push_back(l);
        }
        r.filters = {sim_filter(0, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 0, 1, 0)};
        r.knobs = knobs;
        if (delay_ms > 0)
            r.knobs.push_back("delay " + std::to_string(delay_ms));
        return start_peer(1, {r});
    }

    static std::string host(int i) { return "10.1.0." + std::to_string(i + 1); }

    // The charge line of line target i as the report shows it.
    static std::string charge_line(int i, bool german)
    {
        char text[64];
        std::snprintf(text, sizeof text,
                      german ? "Kosten    %9u Einheiten\n" : "charge    %9u units\n", 1001u + i);
        return text;
    }

    // Checks the property on the router's final state: each line target it
    // has reset is shown with its old charge in `shown`, or named as reset
    // unseen on standard error; none that it still counts is shown as reset.
    void check_nothing_lost(PeerProcess* peer, const std::string& shown, bool german,
                            int* reset_count)
    {
        peer->stop();
        SimRouter now;
        ASSERT_TRUE(peer->router("r1", &now)) << peer->error();
        ASSERT_EQ(now.lines.size(), static_cast<size_t>(LINES));
        const std::string err = session_->err();
        *reset_count = 0;
        for (int i = 0; i < LINES; ++i) {
            SCOPED_TRACE(host(i));
            bool reset = now.lines[static_cast<size_t>(i)].counters[0] == 0;
            bool in_report = shown.find("Router        " + host(i) + "\n") != std::string::npos &&
                             shown.find(charge_line(i, german)) != std::string::npos;
            bool named = err.find(host(i) + " (07210") != std::string::npos;
            if (reset) {
                ++*reset_count;
                EXPECT_TRUE(in_report || named) << "stdout:\n" << shown << "\nstderr:\n" << err;
            } else {
                EXPECT_FALSE(in_report) << shown;
            }
        }
    }

    bool wait_resets(PeerProcess* peer, int n)
    {
        return peer->wait_event("r1", "accounting reset position=" + std::to_string(n - 1),
                                WALK_WAIT_MS);
    }
};

// The walk over a router that answers each request in 0.2 s is ended after
// its third reset.
TEST_F(TermCounters, SlowEndingAResetHalfWayShowsEveryCounterTheRouterCleared)
{
    TERM_NETWORK_REQUIRE();
    const struct {
        const char* name;
        int sig;           // 0: `keys` are typed
        const char* keys;  // "quit\n", or Ctrl-D (the end of the input)
        bool german;
        bool to_file;  // the report goes to a file named with -f
    } cases[] = {
        {"quit", 0, "quit\n", false, false},       {"quit german", 0, "quit\n", true, false},
        {"end of input", 0, "\x04", false, false}, {"SIGINT", SIGINT, "", false, false},
        {"SIGTERM", SIGTERM, "", true, false},     {"quit, report file", 0, "quit\n", false, true},
    };
    const std::string file = path("counters.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peers_.clear();
        PeerProcess* peer = start_router(200);
        ASSERT_NE(peer, nullptr);
        std::vector<std::string> args = {"accounting", "-reset", "-ip", "10.77.0.2"};
        if (c.to_file) {
            args.push_back("-f");
            args.push_back(file);
        }
        PtySession& s = run(args, c.german);
        ASSERT_TRUE(wait_resets(peer, 3)) << s.err();
        if (c.sig != 0)
            s.signal(c.sig);
        else
            s.keys(c.keys);
        int status = s.wait_exit(TERM_WAIT_MS);
        EXPECT_NE(status, 0) << s.err();
        EXPECT_NE(status, -1) << s.err();
        int reset = 0;
        check_nothing_lost(peer, c.to_file ? term_read_file(file) : s.out(), c.german, &reset);
        if (c.to_file) {
            EXPECT_NE(s.err().find("The values read are in " + file + "\n"), std::string::npos)
                << s.err();
        }
        EXPECT_GE(reset, 3);
        EXPECT_LT(reset, LINES) << "the walk was ended half-way";
        EXPECT_NE(s.err().find(c.german ? "Abrechnung nach " : "accounting broken off after "),
                  std::string::npos)
            << s.err();
    }
}

// An interrupt that comes after the router took a reset request and before
// its reply (0.3 s late) waits for that reply: every line target the router
// cleared is shown with its counters, and none is said to be lost.
TEST_F(TermCounters, SlowFirstInterruptDuringAResetWaitsForItsCounters)
{
    TERM_NETWORK_REQUIRE();
    const struct {
        const char* name;
        int sig;           // 0: `keys` are typed
        const char* keys;  // "quit\n", or Ctrl-D
        bool german;
        int status;  // the exit status expected
    } cases[] = {
        {"SIGINT", SIGINT, "", false, 128 + SIGINT}, {"SIGTERM", SIGTERM, "", true, 128 + SIGTERM},
        {"SIGHUP", SIGHUP, "", false, 128 + SIGHUP}, {"quit", 0, "quit\n", false, 1},
        {"end of input", 0, "\x04", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peers_.clear();
        PeerProcess* peer = start_router(300);
        ASSERT_NE(peer, nullptr);
        PtySession& s = run({"accounting", "-reset", "-ip", "10.77.0.2"}, c.german);
        ASSERT_TRUE(wait_resets(peer, 3)) << s.err();
        if (c.sig != 0)
            s.signal(c.sig);
        else
            s.keys(c.keys);
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), c.status) << s.err();
        int reset = 0;
        check_nothing_lost(peer, s.out(), c.german, &reset);
        EXPECT_EQ(reset, 3) << s.err();
        for (int i = 0; i < reset; ++i)
            EXPECT_NE(s.out().find(charge_line(i, c.german)), std::string::npos) << s.out();
        const std::string err = s.err();
        EXPECT_NE(err.find(c.german ? "Warte auf die Zaehler von 10.1.0.3 (072102)"
                                    : "Waiting for the counters of 10.1.0.3 (072102)"),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find(c.german ? "moeglicherweise auch" : "may also have reset"),
                  std::string::npos)
            << err;
    }
}

// A second interrupt does not wait: the run ends at once and names the line
// target whose reset went out unanswered.
TEST_F(TermCounters, SlowSecondInterruptEndsAtOnceAndNamesTheLineTarget)
{
    TERM_NETWORK_REQUIRE();
    for (bool by_quit : {false, true}) {
        SCOPED_TRACE(by_quit ? "SIGINT, then quit" : "SIGINT twice");
        peers_.clear();
        PeerProcess* peer = start_router(600);
        ASSERT_NE(peer, nullptr);
        PtySession& s = run({"accounting", "-reset", "-ip", "10.77.0.2"});
        ASSERT_TRUE(wait_resets(peer, 2)) << s.err();
        s.signal(SIGINT);
        ASSERT_TRUE(s.wait_for(PtySession::ERR, "Waiting for the counters of 10.1.0.2", 1000))
            << s.err();
        if (by_quit)
            s.type("quit");
        else
            s.signal(SIGINT);
        EXPECT_EQ(s.wait_exit(2500), 128 + SIGINT) << s.err();
        EXPECT_NE(s.err().find("The router may also have reset the counters of 10.1.0.2 (072101)"),
                  std::string::npos)
            << s.err();
        EXPECT_NE(s.out().find(charge_line(0, false)), std::string::npos) << s.out();
    }
}

// An interrupt while only the plain read of a line target is out ends at
// once, and no line target is said to be reset: the read clears nothing.
TEST_F(TermCounters, SlowInterruptDuringAPlainReadNamesNoLineTarget)
{
    TERM_NETWORK_REQUIRE();
    for (int sig : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGHUP");
        peers_.clear();
        PeerProcess* peer = start_router(1000);
        ASSERT_NE(peer, nullptr);
        PtySession& s = run({"accounting", "-reset", "-ip", "10.77.0.2"});
        ASSERT_TRUE(peer->wait_event("r1", "accounting read position=2", WALK_WAIT_MS)) << s.err();
        s.signal(sig);
        // The close requests take up to a second of their own.
        EXPECT_EQ(s.wait_exit(2500), 128 + sig) << s.err();
        int reset = 0;
        check_nothing_lost(peer, s.out(), false, &reset);
        EXPECT_EQ(reset, 2);
        for (const std::string& e : peer->events("r1"))
            EXPECT_EQ(e.find("accounting reset position=2"), std::string::npos)
                << "the run waited for the plain read and went on";
        EXPECT_EQ(s.err().find("may also have reset"), std::string::npos) << s.err();
        EXPECT_EQ(s.err().find("Waiting for"), std::string::npos) << s.err();
    }
}

// A router that goes silent: whether a line target is named as possibly
// reset follows what the router was last sent, a reset or a plain read
// (one of each here; silence at every request of a walk runs in-process,
// tests/unit/test_late_copies_inprocess.cpp).
TEST_F(TermCounters, SlowSilentRouterNamesOnlyALineTargetWhoseResetWentOut)
{
    TERM_NETWORK_REQUIRE();
    for (int after : {20, 21}) {
        SCOPED_TRACE("silent after " + std::to_string(after));
        peers_.clear();
        PeerProcess* peer = start_router(0, {"silent-after " + std::to_string(after)});
        ASSERT_NE(peer, nullptr);
        PtySession& s = run({"accounting", "-reset", "-ip", "10.77.0.2"});
        EXPECT_EQ(s.wait_exit(WALK_WAIT_MS), 1) << s.err();
        bool last_was_reset = false;
        for (const std::string& e : peer->events("r1")) {
            if (e.find("silent: ") != std::string::npos)
                break;
            if (e.find("accounting reset position=") != std::string::npos)
                last_was_reset = true;
            else if (e.find("accounting read position=") != std::string::npos)
                last_was_reset = false;
        }
        // The request the router kept silent on is the one after the last it
        // handled: a reset follows a plain read, a plain read a reset.
        const bool silent_on_reset = !last_was_reset;
        EXPECT_EQ(s.err().find("may also have reset") != std::string::npos, silent_on_reset)
            << s.err();
        int reset = 0;
        check_nothing_lost(peer, s.out(), false, &reset);
    }
}

// The terminal goes away (an ssh session that drops): standard output and
// standard error with it. The counters the router cleared go to a file of
// the user's own beside the emergency copy.
TEST_F(TermCounters, SlowHangUpKeepsTheClearedCountersInAFile)
{
    TERM_NETWORK_REQUIRE();
    // The test process has a /tmp of its own (private_tmp.cpp).
    PeerProcess* peer = start_router(300);
    ASSERT_NE(peer, nullptr);
    PtySession& s = run_argv({"/bin/sh", "-c",
                              std::string("exec '") + TERM_PROGRAM +
                                  "' accounting -reset -ip 10.77.0.2 >/dev/tty 2>/dev/tty"});
    if (!wait_resets(peer, 4)) {
        for (const std::string& e : peer->events("r1"))
            ADD_FAILURE() << e;
        FAIL() << s.tty() << s.err() << s.out();
    }
    s.hang_up();
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 128 + SIGHUP);
    struct stat info {};
    ASSERT_EQ(stat("/tmp/save.acc", &info), 0) << "no file of the counters";
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string saved = term_read_file("/tmp/save.acc");
    int reset = 0;
    check_nothing_lost(peer, saved, false, &reset);
    EXPECT_EQ(reset, 4);
    for (int i = 0; i < reset; ++i)
        EXPECT_NE(saved.find(charge_line(i, false)), std::string::npos) << saved;
}

// A router that stops answering after some resets ends the walk as a
// failure: the counters it had cleared are still shown.
TEST_F(TermCounters, SlowRouterThatStopsAnsweringHalfWayLosesNoCounter)
{
    TERM_NETWORK_REQUIRE();
    // The router takes nothing more after the open, the reads of its tables
    // and some of the walk's reads and resets.
    PeerProcess* peer = start_router(0, {"silent-after 20"});
    ASSERT_NE(peer, nullptr);
    PtySession& s = run({"accounting", "-reset", "-ip", "10.77.0.2"});
    EXPECT_EQ(s.wait_exit(WALK_WAIT_MS), 1) << s.err();
    int reset = 0;
    check_nothing_lost(peer, s.out(), false, &reset);
    EXPECT_GT(reset, 0) << s.err();
    EXPECT_LT(reset, LINES) << s.err();
}

// The reply to the second line target's reset is lost and the router handles
// the request asked again as a new reset: the plain read made just before
// is shown, marked as a lower bound, and the run fails all the same.
TEST_F(TermCounters, SlowLostResetReplyShowsTheLowerBoundMarked)
{
    TERM_NETWORK_REQUIRE();
    for (bool german : {false, true}) {
        SCOPED_TRACE(german ? "german" : "english");
        peers_.clear();
        // Accounting requests: a plain read and a reset per line target; the
        // fourth is the second line target's reset.
        PeerProcess* peer = start_router(0, {"repeat process", "lose-reply 4 0x1012"});
        ASSERT_NE(peer, nullptr);
        PtySession& s = run({"accounting", "-reset", "-ip", "10.77.0.2"}, german);
        EXPECT_EQ(s.wait_exit(WALK_WAIT_MS), 1) << s.err();
        const std::string out = s.out();
        const std::string mark = german ? "mindestens diese Zaehlerstaende (der Router hat sie "
                                          "moeglicherweise zweimal zurueckgesetzt):\n"
                                        : "at least these counts (the router may have reset "
                                          "them twice):\n";
        const std::string phone = german ? "Telefon       072101\n\n" : "Phone number  072101\n\n";
        const size_t at = out.find("Router        " + host(1) + "\n");
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.find(phone + mark, at), out.find(phone, at)) << out;
        EXPECT_NE(out.find(charge_line(1, german), at), std::string::npos) << out;
        EXPECT_EQ(out.find(mark), out.rfind(mark)) << "only that line target is marked:\n" << out;
        for (int i = 0; i < LINES; ++i)
            EXPECT_NE(out.find(charge_line(i, german)), std::string::npos) << out;
        EXPECT_NE(s.err().find(german ? "als \"mindestens\" gezeigt" : "shown as \"at least\""),
                  std::string::npos)
            << s.err();
    }
}

// The report that cannot be written: the values go to standard error with
// the reason, and the run fails.
TEST_F(TermCounters, CountersThatCannotBeWrittenReachStandardError)
{
    TERM_NETWORK_REQUIRE();
    // A file system with no room left for the report file.
    const std::string full = path("full");
    ASSERT_EQ(mkdir(full.c_str(), 0700), 0);
    if (!private_tmpfs(full, "size=8k"))
        GTEST_SKIP() << "needs the privilege to mount";
    {
        int fd = open((full + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        char block[1024] = {};
        while (write(fd, block, sizeof block) > 0) {
        }
        close(fd);
    }
    const struct {
        const char* shell;
        bool german;
        const char* error;
    } cases[] = {
        {"> /dev/full", false, "Error: can not write file /dev/stdout: No space left on device\n"},
        {"> /dev/full", true,
         "Fehler: Datei /dev/stdout kann nicht geschrieben werden: No space left on device\n"},
        {"-f full/acc.txt", false,
         "Error: can not write file full/acc.txt: No space left on device\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shell);
        peers_.clear();
        PeerProcess* peer = start_router(0);
        ASSERT_NE(peer, nullptr);
        PtySession& s = run_argv(
            {"/bin/sh", "-c",
             std::string("exec '") + TERM_PROGRAM + "' accounting -reset -ip 10.77.0.2 " + c.shell},
            c.german);
        EXPECT_EQ(s.wait_exit(WALK_WAIT_MS), 1) << s.err();
        EXPECT_NE(s.err().find(c.error), std::string::npos) << s.err();
        int reset = 0;
        check_nothing_lost(peer, s.err(), c.german, &reset);
        EXPECT_EQ(reset, LINES);
    }
}

// While standard error is the terminal, the walk shows how far it has come
// on one line that rewrites itself, and clears it before anything else.
TEST_F(TermCounters, SlowProgressOfAResetStandsOnTheTerminalOnly)
{
    TERM_NETWORK_REQUIRE();
    for (bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        peers_.clear();
        PeerProcess* peer = start_router(400);
        ASSERT_NE(peer, nullptr);
        PtySession& s = run_argv(
            {"/bin/sh", "-c",
             std::string("exec '") + TERM_PROGRAM + "' accounting -reset -ip 10.77.0.2 2>/dev/tty"},
            german);
        const std::string progress =
            german ? "\rLese und loesche die Zaehler: " : "\rReading and resetting the counters: ";
        const std::string of_all = german ? " von 8 Gegenstellen ... " : " of 8 line targets ... ";
        ASSERT_TRUE(s.wait_for(PtySession::TTY, of_all, WALK_WAIT_MS)) << s.tty();
        ASSERT_TRUE(wait_resets(peer, 4)) << s.tty();
        s.signal(SIGINT);
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 128 + SIGINT) << s.tty();
        const std::string tty = s.tty();
        // The last progress line is cleared: blanks over it, and the message
        // begins at the start of the line.
        const std::string broken = german ? "Fehler: Abrechnung nach " : "Error: accounting broken";
        size_t at = tty.find(broken);
        ASSERT_NE(at, std::string::npos) << tty;
        size_t line_start = tty.rfind(progress, at);
        ASSERT_NE(line_start, std::string::npos) << tty;
        std::string cleared = tty.substr(line_start + 1, at - line_start - 1);
        size_t blanks = cleared.find("\r");
        ASSERT_NE(blanks, std::string::npos) << cleared;
        EXPECT_EQ(cleared.substr(blanks), "\r" + std::string(blanks, ' ') + "\r")
            << "the progress line is blanked out: " << cleared;
        EXPECT_EQ(s.err(), "");
        EXPECT_EQ(s.out().find("\r"), std::string::npos) << "the report has no progress";
        EXPECT_NE(s.out().find(charge_line(0, german)), std::string::npos) << s.out();
    }
}

}  // namespace
