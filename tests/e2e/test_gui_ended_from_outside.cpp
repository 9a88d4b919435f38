// The unmodified graphical program ended from outside, on an X server of
// each test's own: a signal (SIGTERM, SIGHUP, SIGINT), and the X server
// killed under it. Each must send the open router its close requests, keep
// the counters that the router has reset and that are nowhere else in
// "/tmp/save.acc" (the tests run with a /tmp of their own) and say so on
// standard error, and end with a status that is not 0. A window destroyed
// from outside, and the X errors that follow, end nothing. What counts is
// the router's log, the file, standard error and the exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "gui_program.h"

namespace {

constexpr int CLOSE_REQUEST = 0x1003;
constexpr int LINEMON_STOP_REQUEST = 0x1016;
constexpr int LINEMON_DATA = 0x0F01;
constexpr int ACCOUNTING_REQUEST = 0x1012;
constexpr int QUIET_MS = 1500;  // long enough for an end that must not come
constexpr const char* SAVED = "/tmp/save.acc";

// The main window at +10+35 as the fallback resources lay it out (screen
// coordinates).
constexpr int LIST_X = 60, LIST_FIRST_LINE_Y = 154;
constexpr int REGISTER_X = 73, REGISTER_Y = 444;
constexpr int ACCOUNTING_X = 428, ACCOUNTING_Y = 337;
constexpr int CONNECTIONS_X = 428, CONNECTIONS_Y = 277;
constexpr int FILE_MENU_X = 33, FILE_MENU_Y = 51;

// Inside the accounting window (window coordinates).
constexpr int BUTTON_FROM_BOTTOM = 22;  // the middle of a bottom row button
constexpr int RESET_X = 95;             // "Read And Reset" 170 wide, 10 from the left
constexpr int CLOSE_FROM_RIGHT = 70;    // "Close" 120 wide, 10 from the right

std::string file_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One line target's block of the accounting text, its counters as the
// router counted them: charge, calls out, calls in, packets out, packets
// in, bytes out, bytes in.
std::string block(const std::string& host, const std::string& phone, const uint32_t c[7])
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "Host Name  : %s\nPhone No.  : %s\n\n"
                  "Calls      incoming: %10u    outgoing: %10u\n"
                  "Packets    incoming: %10u    outgoing: %10u\n"
                  "Bytes      incoming: %10u    outgoing: %10u\n"
                  "Charge     : %10u Units\n\n\n",
                  host.c_str(), phone.c_str(), c[2], c[1], c[4], c[3], c[6], c[5], c[0]);
    return text;
}

// What line target i has counted: charge, calls out, calls in, packets out,
// packets in, bytes out, bytes in.
constexpr int MAX_TEST_LINES = 6;
constexpr uint32_t COUNTED[MAX_TEST_LINES][7] = {
    {5, 2, 3, 40, 50, 600, 700}, {6, 3, 4, 41, 51, 601, 701}, {7, 4, 5, 42, 52, 602, 702},
    {8, 5, 6, 43, 53, 603, 703}, {9, 6, 7, 44, 54, 604, 704}, {10, 7, 8, 45, 55, 605, 705},
};

std::string host_of(int i)
{
    return "10.1.1." + std::to_string(i + 1);
}

std::string phone_of(int i)
{
    return std::to_string(111 * (i + 1));
}

class GuiEndedFromOutsideE2E : public GuiProgramTest {
protected:
    void SetUp() override
    {
        GuiProgramTest::SetUp();
        unlink(SAVED);
    }
    void TearDown() override
    {
        GuiProgramTest::TearDown();
        unlink(SAVED);
    }

    // r1 with `lines` counting line targets and the knobs, registered: the
    // main window in `main`.
    PeerProcess* register_router(int lines, const std::vector<std::string>& knobs,
                                 XWindowInfo* main)
    {
        SimRouter r1 = sim_router("r1", "10.77.0.2", "00:a0:f9:00:00:01");
        for (int i = 0; i < lines && i < MAX_TEST_LINES; ++i) {
            SimLine line = gui_x75_line(i, host_of(i), phone_of(i));
            for (int k = 0; k < SIM_COUNTERS; ++k)
                line.counters[k] = COUNTED[i][k];
            r1.lines.push_back(line);
        }
        r1.knobs = knobs;
        PeerProcess* peer = start_peer(1, {r1});
        if (peer == nullptr)
            return nullptr;
        start_program();
        if (!x().wait_window(GUI_MAIN_TITLE, main, GUI_STEP_MS) || !wait_scan_end()) {
            ADD_FAILURE() << "the scan did not end";
            return nullptr;
        }
        x().click(LIST_X, LIST_FIRST_LINE_Y);
        x().click(REGISTER_X, REGISTER_Y);
        if (!peer->wait_event("r1", "open accepted station=10.77.0.1", GUI_STEP_MS)) {
            ADD_FAILURE() << peer->log_text();
            return nullptr;
        }
        return peer;
    }

    // The accounting window, read once (plain), in `window`.
    void open_accounting(XWindowInfo* window)
    {
        ASSERT_TRUE(x().click_until(ACCOUNTING_X, ACCOUNTING_Y, "Accounting", window, GUI_STEP_MS))
            << "the accounting window did not show";
    }

    void press_read_and_reset(const XWindowInfo& window)
    {
        x().click(window.x + RESET_X, window.y + window.height - BUTTON_FROM_BOTTOM);
    }

    // Resets (accounting requests whose first byte asks for the reset) the
    // router has received.
    static size_t resets(PeerProcess* peer)
    {
        size_t n = 0;
        for (const PeerLogLine& l : peer->datagrams(PeerLogLine::RX, ACCOUNTING_REQUEST))
            if (!l.data.empty() && l.data[0] == 0xFF)
                ++n;
        return n;
    }

    // The file's mode and owner as the program left it.
    static void expect_private_file(const char* path)
    {
        struct stat st {};
        ASSERT_EQ(stat(path, &st), 0) << path;
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_uid, getuid());
    }
};

// SIGTERM (a session's logout, a kill) after a Read And Reset whose
// counters are only on the window: the router is closed, the counters are
// in "/tmp/save.acc", standard error names it, and the program dies by the
// signal. Before, it died at once: the router stayed held and the counters
// were gone.
TEST_F(GuiEndedFromOutsideE2E, SigtermClosesTheRouterAndKeepsTheResetCounters)
{
    TEST_NETWORK_REQUIRE(net());
    XWindowInfo main;
    PeerProcess* peer = register_router(1, {}, &main);
    ASSERT_NE(peer, nullptr);
    XWindowInfo accounting;
    ASSERT_NO_FATAL_FAILURE(open_accounting(&accounting));
    press_read_and_reset(accounting);
    // The reading has ended once the window takes its Close again.
    ASSERT_TRUE(x().click_until_gone(accounting.x + accounting.width - CLOSE_FROM_RIGHT,
                                     accounting.y + accounting.height - BUTTON_FROM_BOTTOM,
                                     "Accounting", GUI_STEP_MS));
    ASSERT_EQ(resets(peer), 1u) << peer->log_text();

    ASSERT_EQ(kill(program_, SIGTERM), 0);
    EXPECT_EQ(wait_exit(), 128 + SIGTERM);
    EXPECT_TRUE(peer->wait_event("r1", "closed station=10.77.0.1", GUI_STEP_MS))
        << peer->log_text();
    expect_private_file(SAVED);
    EXPECT_EQ(file_text(SAVED), "Counters Reset On 10.77.0.2, Not Saved Yet:\n\n" +
                                    block(host_of(0), phone_of(0), COUNTED[0]));
    EXPECT_EQ(standard_error(),
              "Counters reset in the router and not saved yet were saved to file /tmp/save.acc\n");
}

// SIGHUP (the terminal or the session gone) and SIGINT (Ctrl-C in the
// terminal it was started from) with a router registered and no counters
// at risk: the router is closed, nothing is written, nothing is said.
TEST_F(GuiEndedFromOutsideE2E, HangUpAndInterruptCloseTheRouter)
{
    TEST_NETWORK_REQUIRE(net());
    for (int sig : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig == SIGHUP ? "SIGHUP" : "SIGINT");
        XWindowInfo main;
        PeerProcess* peer = register_router(1, {}, &main);
        ASSERT_NE(peer, nullptr);
        // Registered and idle: its one table entry read.
        ASSERT_TRUE(
            x().click_until(ACCOUNTING_X, ACCOUNTING_Y, "Accounting", nullptr, GUI_STEP_MS));
        ASSERT_EQ(kill(program_, sig), 0);
        EXPECT_EQ(wait_exit(), 128 + sig);
        EXPECT_TRUE(peer->wait_event("r1", "closed station=10.77.0.1", GUI_STEP_MS))
            << peer->log_text();
        EXPECT_NE(access(SAVED, F_OK), 0) << "no counters were at risk";
        EXPECT_EQ(standard_error(), "");
        peer->stop();
    }
}

// The X server killed while a Read And Reset is under way: the router falls
// silent part-way through the walk. The program closes the router and keeps
// what the reading got, as far as it came: every line target whose reset
// the router answered, with its counters, and the one whose reset went out
// unanswered, named; exit 1. Which position the silence falls on depends on
// how many requests the registration and the plain reading take; the file
// is checked against what the router's log says it did.
TEST_F(GuiEndedFromOutsideE2E, DisplayLostDuringAReadAndResetKeepsWhatItRead)
{
    TEST_NETWORK_REQUIRE(net());
    constexpr int LINES = MAX_TEST_LINES;
    // The registration (the open and the table entries) and the plain
    // reading (a request and the name read again per line target) take
    // about two dozen requests; the silence falls inside the walk after
    // them, which takes two per line target.
    XWindowInfo main;
    PeerProcess* peer = register_router(LINES, {"silent-after 28"}, &main);
    ASSERT_NE(peer, nullptr);
    XWindowInfo accounting;
    ASSERT_NO_FATAL_FAILURE(open_accounting(&accounting));
    press_read_and_reset(accounting);
    ASSERT_TRUE(peer->wait_event("r1", "silent: 1012", GUI_STEP_MS)) << peer->log_text();

    lose_display();
    EXPECT_EQ(wait_exit(), 1);
    EXPECT_GE(peer->datagrams(PeerLogLine::RX, CLOSE_REQUEST).size(), 1u) << peer->log_text();

    // What the router did: the positions whose reset it answered, and the
    // one whose reset reached it unanswered.
    bool reset_done[LINES] = {};
    for (const std::string& e : peer->events("r1"))
        for (int i = 0; i < LINES; ++i)
            if (e.find("accounting reset position=" + std::to_string(i)) == 0)
                reset_done[i] = true;
    int unanswered = -1;
    for (const PeerLogLine& l : peer->datagrams(PeerLogLine::RX, ACCOUNTING_REQUEST))
        if (l.data.size() >= 3 && l.data[0] == 0xFF) {
            const int position = l.data[1] << 8 | l.data[2];
            if (position < LINES && !reset_done[position])
                unanswered = position;
        }
    ASSERT_TRUE(reset_done[0]) << "the silence fell before the walk: " << peer->log_text();
    ASSERT_FALSE(reset_done[LINES - 1]) << "the silence fell after the walk: " << peer->log_text();
    std::string expected = "Counters Reset On 10.77.0.2, Not Saved Yet:\n\n";
    for (int i = 0; i < LINES && reset_done[i]; ++i)
        expected += block(host_of(i), phone_of(i), COUNTED[i]);
    if (unanswered >= 0)
        expected += "Host Name  : " + host_of(unanswered) +
                    "\nPhone No.  : " + phone_of(unanswered) +
                    "\n\nThe Router May Also Have Reset These Counters;\n"
                    "Their Values Did Not Arrive\n\n\n";
    expect_private_file(SAVED);
    EXPECT_EQ(file_text(SAVED), expected) << peer->log_text();
    EXPECT_NE(standard_error().find("saved to file /tmp/save.acc\n"), std::string::npos)
        << standard_error();
}

// The help window's window destroyed from outside: the program's next
// requests on it (the busy cursor of the registration is set on every
// window it shows) fail with BadWindow, which ends nothing: the
// registration goes on, and File Quit ends the program as usual.
TEST_F(GuiEndedFromOutsideE2E, WindowDestroyedFromOutsideEndsNothing)
{
    TEST_NETWORK_REQUIRE(net());
    SimRouter r1 = sim_router("r1", "10.77.0.2", "00:a0:f9:00:00:01");
    r1.lines = {gui_x75_line(0, "10.1.1.1", "0301")};
    PeerProcess* peer = start_peer(1, {r1});
    ASSERT_NE(peer, nullptr);
    start_program();
    XWindowInfo main;
    ASSERT_TRUE(x().wait_window(GUI_MAIN_TITLE, &main, GUI_STEP_MS));
    ASSERT_TRUE(wait_scan_end());
    x().move(main.x + 200, main.y + 200);
    x().key("h", true);
    x().key("h");
    XWindowInfo help;
    ASSERT_TRUE(x().wait_window("Help", &help, GUI_STEP_MS)) << "the help window";
    ASSERT_TRUE(x().destroy_window(help.id));

    x().click(LIST_X, LIST_FIRST_LINE_Y);
    x().click(REGISTER_X, REGISTER_Y);
    EXPECT_TRUE(peer->wait_event("r1", "open accepted station=10.77.0.1", GUI_STEP_MS))
        << peer->log_text();
    EXPECT_EQ(wait_exit(QUIET_MS), -1) << standard_error();

    ASSERT_TRUE(x().click_opening(FILE_MENU_X, FILE_MENU_Y)) << "the File menu";
    x().key("q");
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_TRUE(peer->wait_event("r1", "closed station=10.77.0.1", GUI_STEP_MS))
        << peer->log_text();
}

// The window manager's close of the main window while the line monitor is
// up: the program quits as File Quit does, the monitor stopped and the
// router closed. (It rang the bell, easily missed, and stayed up.)
TEST_F(GuiEndedFromOutsideE2E, WindowManagerCloseOverTheLineMonitorQuits)
{
    TEST_NETWORK_REQUIRE(net());
    XWindowInfo main;
    PeerProcess* peer = register_router(1, {}, &main);
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(
        x().click_until(CONNECTIONS_X, CONNECTIONS_Y, "Line Monitor", nullptr, GUI_STEP_MS));
    ASSERT_TRUE(peer->wait_log(
        [](const PeerLogLine& l) { return l.kind == PeerLogLine::TX && l.code == LINEMON_DATA; },
        GUI_STEP_MS))
        << "a report of the monitor: " << peer->log_text();

    ASSERT_TRUE(x().close_window(main.id));
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_EQ(peer->requests(PeerLogLine::RX, LINEMON_STOP_REQUEST).size(), 1u) << peer->log_text();
    EXPECT_TRUE(peer->wait_event("r1", "closed station=10.77.0.1", GUI_STEP_MS))
        << peer->log_text();
    EXPECT_EQ(standard_error(), "");
}

}  // namespace
