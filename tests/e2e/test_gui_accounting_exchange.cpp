// The graphical program's plain accounting read (the main window's
// "Accounting") through a network that reorders and duplicates datagrams
// both ways, against routers whose line targets count on with every request
// and that answer, handle or only acknowledge a request that arrives twice.
// The window's text, saved through its File menu, must give each line
// target counters the router reported for it, never another's. A reading
// the program reports failed is no wrong data; one that shows is checked.
// Slow: the start-up scan, the table read and each reading wait through
// the delays of the network.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui_program.h"

namespace {

constexpr int LINES = 20;       // the most the program reads without its busy notice
constexpr int READINGS = 3;     // presses of "Accounting" in one registration
constexpr int READ_MS = 60000;  // a walk that reads again after a doubling, each after a quiet time
constexpr int POLL_MS = 50;     // how often the saved file is read again
constexpr int PRESS_AGAIN_MS = 500;  // "Accounting" is pressed again while no window shows

// The main window at +10+35 as the fallback resources lay it out (screen
// coordinates).
constexpr int LIST_X = 60, LIST_FIRST_LINE_Y = 154;
constexpr int REGISTER_X = 73, REGISTER_Y = 444;
constexpr int ACCOUNTING_X = 428, ACCOUNTING_Y = 337;

// Inside the accounting window (window coordinates).
constexpr int FILE_MENU_X = 23, FILE_MENU_Y = 15;
constexpr int BUTTON_FROM_BOTTOM = 22;  // the middle of a bottom row button
constexpr int CLOSE_FROM_RIGHT = 70;    // "Close" 120 wide, 10 from the right
// Inside the file dialog: its "OK".
constexpr int FILE_OK_X = 45, FILE_OK_Y = 355;

// Line target i counts from here; the steps keep every counter of every
// line target apart from all others for far more requests than a run makes.
uint32_t first_count(int line, int counter)
{
    return uint32_t(100000 * (line + 1) + 10000 * counter + 1);
}

std::string line_host(int line)
{
    return "10.1.0." + std::to_string(line + 1);
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One line target as the window shows it: its host and its counters in the
// order the router reports them (charge, calls out, calls in, packets out,
// packets in, bytes out, bytes in), joined by commas as the router's log
// writes them; empty when its values are not shown as plain numbers.
struct ShownLine {
    std::string host;
    std::string counters;
};

std::vector<ShownLine> shown_lines(const std::string& text)
{
    std::vector<ShownLine> out;
    const std::string head = "Host Name  : ";
    for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
        const size_t end = text.find(head, at + 1);
        const std::string entry = text.substr(at, end == std::string::npos ? end : end - at);
        ShownLine line;
        line.host = entry.substr(head.size(), entry.find('\n') - head.size());
        long in_calls, out_calls, in_packets, out_packets, in_bytes, out_bytes, charge;
        const size_t values = entry.find("\n\nCalls");
        if (values != std::string::npos &&
            std::sscanf(entry.c_str() + values,
                        "\n\nCalls incoming: %ld outgoing: %ld\nPackets incoming: %ld outgoing: "
                        "%ld\nBytes incoming: %ld outgoing: %ld\nCharge : %ld Units",
                        &in_calls, &out_calls, &in_packets, &out_packets, &in_bytes, &out_bytes,
                        &charge) == 7) {
            for (long v :
                 {charge, out_calls, in_calls, out_packets, in_packets, out_bytes, in_bytes})
                line.counters += (line.counters.empty() ? "" : ",") + std::to_string(v);
        }
        out.push_back(line);
    }
    return out;
}

class GuiAccountingExchange : public GuiProgramTest,
                              public ::testing::WithParamInterface<const char*> {
protected:
    // The counters the router reported in its plain reads of `position`.
    std::vector<std::string> reported(int position)
    {
        std::vector<std::string> out;
        const std::string prefix =
            "reported read position=" + std::to_string(position) + " counters=";
        for (const std::string& e : peer_->events("r1"))
            if (e.compare(0, prefix.size(), prefix) == 0)
                out.push_back(e.substr(prefix.size()));
        return out;
    }

    enum Outcome { SHOWN, FAILED, NOTHING };

    // "Accounting" pressed until the window shows the counters or an error
    // box ends the registration.
    Outcome read_counters(XWindowInfo* accounting)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(READ_MS);
        do {
            if (x().wait_window("Error", nullptr, 0))
                return FAILED;
            // Pressed again while a reading runs, it does nothing.
            x().click(ACCOUNTING_X, ACCOUNTING_Y);
            if (x().wait_window("Accounting", accounting, PRESS_AGAIN_MS))
                return SHOWN;
        } while (std::chrono::steady_clock::now() < deadline);
        return NOTHING;
    }

    // The accounting window's text through "File", "Save" and the file
    // dialog's OK on the name it proposes; empty when it did not come.
    std::string saved_text(const XWindowInfo& accounting)
    {
        const std::string path = data().file("10.77.0.2.acc");
        std::remove(path.c_str());
        if (!x().click_opening(accounting.x + FILE_MENU_X, accounting.y + FILE_MENU_Y)) {
            ADD_FAILURE() << "the File menu did not open";
            return "";
        }
        const XWindowInfo menu = x().windows().back();
        x().click(menu.x + menu.width / 2, menu.y + menu.height / 2);  // "Save", its one entry
        XWindowInfo save;
        if (!x().wait_window("Save", &save, GUI_STEP_MS)) {
            ADD_FAILURE() << "no file dialog titled Save";
            return "";
        }
        x().click(save.x + FILE_OK_X, save.y + FILE_OK_Y);
        EXPECT_TRUE(x().wait_gone("Save", GUI_STEP_MS));
        // The dialog goes before the file is written: it is whole once the
        // last line target's entry has ended.
        std::string text;
        for (int waited = 0; waited < GUI_STEP_MS; waited += POLL_MS) {
            text = read_text(path);
            if (text.size() >= 3 && text.compare(text.size() - 3, 3, "\n\n\n") == 0 &&
                shown_lines(text).size() >= size_t(LINES))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
        }
        return text;
    }

    PeerProcess* peer_ = nullptr;
};

TEST_P(GuiAccountingExchange, SlowPlainReadThroughReorderingAndDuplicationShowsOnlyOwnCounters)
{
    TEST_NETWORK_REQUIRE(net());
    SimRouter r = sim_router("r1", "10.77.0.2", "00:a0:f9:00:00:01");
    for (int i = 0; i < LINES; ++i) {
        SimLine l = gui_x75_line(i, line_host(i), "07" + std::to_string(i));
        for (int c = 0; c < SIM_COUNTERS; ++c)
            l.counters[c] = first_count(i, c);
        r.lines.push_back(l);
    }
    r.knobs = {std::string("repeat ") + GetParam(),
               "count 1",
               "transit 20 15 1",
               "send-transit 20 15 11",
               "duplicate 10 12",
               "send-duplicate 10 13"};
    peer_ = start_peer(1, {r});
    ASSERT_NE(peer_, nullptr);

    start_program();
    ASSERT_TRUE(x().wait_window(GUI_MAIN_TITLE, nullptr, GUI_STEP_MS))
        << "the main window did not show";
    ASSERT_TRUE(wait_scan_end()) << "the scan did not end";
    x().click(LIST_X, LIST_FIRST_LINE_Y);
    x().click(REGISTER_X, REGISTER_Y);
    ASSERT_TRUE(peer_->wait_event("r1", "open accepted station=10.77.0.1", GUI_STEP_MS))
        << peer_->log_text();

    int shown = 0;
    for (int reading = 1; reading <= READINGS; ++reading) {
        SCOPED_TRACE("reading " + std::to_string(reading));
        // The button takes input once the tables are read (and, after the
        // first reading, once the window is down again).
        XWindowInfo accounting;
        const Outcome outcome = read_counters(&accounting);
        if (outcome == FAILED)
            break;  // the program reported the failure: no wrong data
        ASSERT_EQ(outcome, SHOWN) << "no accounting window\n" << peer_->log_text();
        ++shown;
        const std::string text = saved_text(accounting);
        const std::vector<ShownLine> lines = shown_lines(text);
        ASSERT_EQ(lines.size(), size_t(LINES)) << text;
        std::string wrong;
        for (int i = 0; i < LINES; ++i) {
            const ShownLine& line = lines[size_t(i)];
            const std::vector<std::string> own = reported(i);
            if (line.host == line_host(i) &&
                std::find(own.begin(), own.end(), line.counters) != own.end())
                continue;
            wrong += "position " + std::to_string(i) + " (" + line.host + ") shows \"" +
                     line.counters + "\"; the router reported for it:";
            for (const std::string& counters : own)
                wrong += " \"" + counters + "\"";
            wrong += "\n";
        }
        EXPECT_EQ(wrong, "") << text << peer_->log_text();
        EXPECT_EQ(text.find("Doubtful"), std::string::npos) << text;
        EXPECT_EQ(text.find("At Least"), std::string::npos) << text;
        ASSERT_TRUE(x().click_until_gone(accounting.x + accounting.width - CLOSE_FROM_RIGHT,
                                         accounting.y + accounting.height - BUTTON_FROM_BOTTOM,
                                         "Accounting", GUI_STEP_MS));
    }
    EXPECT_GE(shown, 1) << "no reading came through";
}

// Each repeat mode runs in-process on virtual time over many seeds
// (tests/unit/test_late_copies_inprocess.cpp); the program meets the
// network in one mode here.
INSTANTIATE_TEST_SUITE_P(Modes, GuiAccountingExchange, ::testing::Values("process"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
