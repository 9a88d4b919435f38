// Quitting the unmodified graphical program as a user does, on an X server
// of each test's own: the window manager's close (its delete message, which
// a window manager's menu sends as well) after a registration with a
// password, and File Quit and the close while counters that the router has
// reset are on the accounting window and not saved. What counts is the exit
// status, the router's log and the windows on the screen.
#include <gtest/gtest.h>

#include <string>

#include "gui_program.h"

namespace {

constexpr int QUIET_MS = 1500;  // long enough for an end that must not come
constexpr int CLOSE_REQUEST = 0x1003;
constexpr int GET_ENTRY_REPLY = 0x3011;

// The main window at +10+35 as the fallback resources lay it out (screen
// coordinates).
constexpr int LIST_X = 60, LIST_FIRST_LINE_Y = 154;
constexpr int REGISTER_X = 73, REGISTER_Y = 444;
constexpr int ACCOUNTING_X = 428, ACCOUNTING_Y = 337;
constexpr int FILE_MENU_X = 33, FILE_MENU_Y = 51;

// Inside the accounting window (window coordinates).
constexpr int BUTTON_FROM_BOTTOM = 22;  // the middle of a bottom row button
constexpr int RESET_X = 95;             // "Read And Reset" 170 wide, 10 from the left
constexpr int CLOSE_FROM_RIGHT = 70;    // "Close" 120 wide, 10 from the right

// Inside the file dialog: its "OK".
constexpr int FILE_OK_X = 45, FILE_OK_Y = 355;

// The answers of the question "Quit", by their share of its width.
constexpr int SAVE_PERCENT = 19, QUIT_ANYWAY_PERCENT = 50, CANCEL_PERCENT = 81;

class GuiQuitE2E : public GuiProgramTest {
protected:
    // Clicks the answer at `percent` of the question's width.
    void answer(const XWindowInfo& question, int percent)
    {
        x().click(question.x + question.width * percent / 100,
                  question.y + question.height - BUTTON_FROM_BOTTOM);
    }

    // The router r1 with one line target that has counted, registered; the
    // main window in `main`.
    PeerProcess* register_counting_router(XWindowInfo* main)
    {
        SimRouter r1 = sim_router("r1", "10.77.0.2", "00:a0:f9:00:00:01");
        SimLine line = gui_x75_line(0, "10.1.1.1", "0301");
        const uint32_t counted[SIM_COUNTERS] = {5, 2, 3, 40, 50, 600, 700};
        for (int i = 0; i < SIM_COUNTERS; ++i)
            line.counters[i] = counted[i];
        r1.lines = {line};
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

    // "Accounting", then "Read And Reset" and the window closed once the
    // reading has ended: the reset counters are on the window only.
    void read_and_reset(PeerProcess* peer)
    {
        XWindowInfo accounting;
        ASSERT_TRUE(
            x().click_until(ACCOUNTING_X, ACCOUNTING_Y, "Accounting", &accounting, GUI_STEP_MS))
            << "the accounting window did not show";
        x().click(accounting.x + RESET_X, accounting.y + accounting.height - BUTTON_FROM_BOTTOM);
        ASSERT_TRUE(peer->wait_log(
            [](const PeerLogLine& l) {
                return l.kind == PeerLogLine::RX && l.code == 0x1012 && !l.data.empty() &&
                       l.data[0] == 0xFF;
            },
            GUI_STEP_MS))
            << "no reset reached the router";
        // The window takes its buttons again once the reading has ended.
        ASSERT_TRUE(x().click_until_gone(accounting.x + accounting.width - CLOSE_FROM_RIGHT,
                                         accounting.y + accounting.height - BUTTON_FROM_BOTTOM,
                                         "Accounting", GUI_STEP_MS));
        SimRouter now;
        ASSERT_TRUE(peer->router("r1", &now)) << peer->error();
        ASSERT_EQ(now.lines.size(), 1u);
        EXPECT_EQ(now.lines[0].counters[0], 0u) << "the router reset the counters";
    }
};

// After a registration with a password the main window ignored the window
// manager's close for good, idle and without a dialog: the password prompt
// had been up once.
TEST_F(GuiQuitE2E, WindowManagerCloseAfterARegistrationWithAPasswordQuits)
{
    TEST_NETWORK_REQUIRE(net());
    SimRouter r1 = sim_router("r1", "10.77.0.2", "00:a0:f9:00:00:01");
    r1.password = "geheim";
    r1.lines = {gui_x75_line(0, "10.1.1.1", "0301")};
    PeerProcess* peer = start_peer(1, {r1});
    ASSERT_NE(peer, nullptr);
    start_program();
    XWindowInfo main;
    ASSERT_TRUE(x().wait_window(GUI_MAIN_TITLE, &main, GUI_STEP_MS));
    ASSERT_TRUE(wait_scan_end());
    x().click(LIST_X, LIST_FIRST_LINE_Y);
    x().click(REGISTER_X, REGISTER_Y);
    XWindowInfo prompt;
    ASSERT_TRUE(x().wait_window("Password", &prompt, GUI_STEP_MS)) << peer->log_text();
    // No window manager: the keyboard goes where the pointer is.
    x().move(prompt.x + 100, prompt.y + 50);
    x().type("geheim");
    x().key("Return");
    ASSERT_TRUE(peer->wait_event("r1", "open accepted station=10.77.0.1", GUI_STEP_MS))
        << peer->log_text();
    // The router has answered the read of its one table entry: the program
    // is idle, and no dialog is up. (Opening and closing one of the main
    // window's own dialogs would hide the fault: it let the close through
    // again.)
    ASSERT_TRUE(peer->wait_log(
        [](const PeerLogLine& l) { return l.kind == PeerLogLine::TX && l.code == GET_ENTRY_REPLY; },
        GUI_STEP_MS))
        << peer->log_text();
    EXPECT_TRUE(x().wait_gone("Password", GUI_STEP_MS));
    EXPECT_TRUE(shot("registered"));

    ASSERT_TRUE(x().close_window(main.id));
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_TRUE(peer->wait_event("r1", "closed station=10.77.0.1", GUI_STEP_MS))
        << peer->log_text();
    EXPECT_EQ(standard_error(), "");
}

// Counters the router has reset are on the window only: File Quit and the
// window manager's close ask first; Cancel keeps the program, Quit Anyway
// ends it and closes the registration.
TEST_F(GuiQuitE2E, QuitWithResetCountersNotSavedAsksAndQuitAnywayEnds)
{
    TEST_NETWORK_REQUIRE(net());
    XWindowInfo main;
    PeerProcess* peer = register_counting_router(&main);
    ASSERT_NE(peer, nullptr);
    ASSERT_NO_FATAL_FAILURE(read_and_reset(peer));

    ASSERT_TRUE(x().close_window(main.id));
    XWindowInfo question;
    ASSERT_TRUE(x().wait_window("Quit", &question, GUI_STEP_MS)) << "the close asks";
    EXPECT_TRUE(shot("question"));
    EXPECT_EQ(wait_exit(QUIET_MS), -1) << "the program waits for the answer";
    answer(question, CANCEL_PERCENT);
    ASSERT_TRUE(x().wait_gone("Quit", GUI_STEP_MS));
    EXPECT_EQ(wait_exit(QUIET_MS), -1) << "Cancel keeps the program";
    EXPECT_EQ(peer->datagrams(PeerLogLine::RX, CLOSE_REQUEST).size(), 0u);

    ASSERT_TRUE(x().click_opening(FILE_MENU_X, FILE_MENU_Y)) << "the File menu";
    x().key("q");
    ASSERT_TRUE(x().wait_window("Quit", &question, GUI_STEP_MS)) << "File Quit asks";
    answer(question, QUIT_ANYWAY_PERCENT);
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_TRUE(peer->wait_event("r1", "closed station=10.77.0.1", GUI_STEP_MS))
        << peer->log_text();
    EXPECT_EQ(standard_error(), "");
}

// Save writes the counters through the file dialog, and the program ends
// once they are written.
TEST_F(GuiQuitE2E, SaveFromTheQuestionWritesTheCountersThenEnds)
{
    TEST_NETWORK_REQUIRE(net());
    XWindowInfo main;
    PeerProcess* peer = register_counting_router(&main);
    ASSERT_NE(peer, nullptr);
    ASSERT_NO_FATAL_FAILURE(read_and_reset(peer));

    ASSERT_TRUE(x().click_opening(FILE_MENU_X, FILE_MENU_Y)) << "the File menu";
    x().key("q");
    XWindowInfo question;
    ASSERT_TRUE(x().wait_window("Quit", &question, GUI_STEP_MS));
    answer(question, SAVE_PERCENT);
    XWindowInfo save;
    ASSERT_TRUE(x().wait_window("Save", &save, GUI_STEP_MS)) << "the file dialog";
    EXPECT_EQ(wait_exit(QUIET_MS), -1) << "nothing is written yet";
    x().click(save.x + FILE_OK_X, save.y + FILE_OK_Y);  // OK on the name it proposes
    EXPECT_EQ(wait_exit(), 0);
    const std::string text = data().read("10.77.0.2.acc");
    EXPECT_NE(text.find("Host Name  : 10.1.1.1"), std::string::npos) << text;
    EXPECT_NE(text.find("Calls      incoming:          3    outgoing:          2"),
              std::string::npos)
        << text;
    EXPECT_TRUE(peer->wait_event("r1", "closed station=10.77.0.1", GUI_STEP_MS))
        << peer->log_text();
}

}  // namespace
