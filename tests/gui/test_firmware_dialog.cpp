// The firmware selection, the download's progress in the busy notice and
// its end; against the simulated router with real images: a firmware
// change of a router that holds tables, a router without configuration
// configured by a download, a firmware update on a permanent connection,
// and the downloads that must not start.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <Xm/List.h>
#include <Xm/TextF.h>

#include <sys/stat.h>

#include "router_settings_fixture.h"
#include "whole_dialog.h"

namespace {

constexpr int CODE_RESET = 0x0004;
constexpr int CODE_FW_REQUEST = 0x0001;

class FirmwareDialogTest : public RouterSettingsFixture {
protected:
    static void select_item(int position) { XmListSelectPos(w()->FirmwareList, position, True); }
};

TEST_F(FirmwareDialogTest, ListsTheVersionsOfTheShownFamilyOnly)
{
    image(0, "1.00");
    image(1, "3.00");
    image(1, "2.10");
    image(1, "1234567890");  // longer than the settings record holds
    ASSERT_EQ(mkdir((gui_data_dir() + "/fw_dss1.dir").c_str(), 0700), 0);
    select_router(0x0A4D0002, 1);
    configured("10.77.0.2", "0301234", 1, 1, "2.10");  // DSS1 on FV64S
    open_settings();
    EXPECT_STREQ(XtName(shown_button()), "ISDN_TYP_0_4");

    press(RCONFIG_ACTION_FIRMWARE);
    ASSERT_TRUE(pump_until([] { return is_managed("*FirmwareDialog"); }));
    EXPECT_EQ(list_items(w()->FirmwareList), (std::vector<std::string>{"2.10", "3.00"}));
    EXPECT_FALSE(XtIsSensitive(w()->FirmwareOk));
    FirmwareCB(nullptr, action_data(FIRMWARE_ACTION_CANCEL), nullptr);

    choose(w()->ISDN_1TR6, RCONFIG_ACTION_1TR6);
    press(RCONFIG_ACTION_FIRMWARE);
    EXPECT_EQ(list_items(w()->FirmwareList), (std::vector<std::string>{"1.00"}));
    FirmwareCB(nullptr, action_data(FIRMWARE_ACTION_CANCEL), nullptr);
    rmdir((gui_data_dir() + "/fw_dss1.dir").c_str());
}

TEST_F(FirmwareDialogTest, SelectionOkDeselectionCancelAndDoubleClick)
{
    image(1, "2.10");
    image(1, "3.00");
    select_router(0x0A4D0002, 1);
    configured("10.77.0.2", "0301234", 1, 0, "2.10");
    open_settings();
    press(RCONFIG_ACTION_FIRMWARE);

    select_item(2);
    EXPECT_TRUE(XtIsSensitive(w()->FirmwareOk));
    XmListDeselectPos(w()->FirmwareList, 2);
    XmListCallbackStruct none{};
    none.reason = XmCR_SINGLE_SELECT;
    none.item_position = 2;
    XmStringTable items = nullptr;
    XtVaGetValues(w()->FirmwareList, XmNitems, &items, nullptr);
    none.item = items[1];
    FirmwareCB(w()->FirmwareList, action_data(FIRMWARE_ACTION_SELECT), &none);
    EXPECT_FALSE(XtIsSensitive(w()->FirmwareOk)) << "the user deselected the item";

    select_item(2);
    FirmwareCB(nullptr, action_data(FIRMWARE_ACTION_CANCEL), nullptr);
    EXPECT_FALSE(is_managed("*FirmwareDialog"));
    EXPECT_EQ(text_of(w()->RVersionText), "2.10") << "Cancel keeps the field";

    press(RCONFIG_ACTION_FIRMWARE);
    EXPECT_FALSE(XtIsSensitive(w()->FirmwareOk)) << "every popup starts without a selection";
    EXPECT_TRUE(selected_positions(w()->FirmwareList).empty());
    select_item(2);
    // The list is refilled before Ok: the chosen text is the list's own copy.
    XmListDeleteAllItems(w()->FirmwareList);
    FirmwareCB(nullptr, action_data(FIRMWARE_ACTION_OK), nullptr);
    EXPECT_FALSE(is_managed("*FirmwareDialog"));
    EXPECT_EQ(text_of(w()->RVersionText), "3.00");

    press(RCONFIG_ACTION_FIRMWARE);
    XtVaGetValues(w()->FirmwareList, XmNitems, &items, nullptr);
    XmListCallbackStruct twice{};
    twice.reason = XmCR_DEFAULT_ACTION;
    twice.item = items[0];
    twice.item_position = 1;
    FirmwareCB(w()->FirmwareList, action_data(FIRMWARE_ACTION_DEFAULT), &twice);
    EXPECT_FALSE(is_managed("*FirmwareDialog"));
    EXPECT_EQ(text_of(w()->RVersionText), "2.10");
}

TEST_F(FirmwareDialogTest, ProgressChangesOnlyTheNoticeText)
{
    helpfunc_scan_popup(message_text(45), 1, 1);
    ASSERT_TRUE(pump_until([] { return is_managed("*ScanDialog"); }));
    int x0 = 0, y0 = 0;
    pump();
    shell_position(w()->ScanDialog, &x0, &y0);
    cbfunc_get_percent(7);
    EXPECT_EQ(label("*ScanDialog*ScanDialogMessage"), "Loading Firmware   7 %");
    cbfunc_get_percent(66);
    EXPECT_EQ(label("*ScanDialog*ScanDialogMessage"), "Loading Firmware  66 %");
    cbfunc_get_percent(100);
    EXPECT_EQ(label("*ScanDialog*ScanDialogMessage"), "Waiting For Router To Be Ready");
    pump();
    int x1 = 0, y1 = 0;
    shell_position(w()->ScanDialog, &x1, &y1);
    EXPECT_EQ(x0, x1);
    EXPECT_EQ(y0, y1);
}

TEST_F(FirmwareDialogTest, EndOfDownloadRewritesTheListLineAndItsEntry)
{
    select_router(0x0A4D0003, 3);  // another router before it
    select_router(0, 7);           // without configuration
    image(1, "2.10");
    open_settings();
    myutil_copy_text(test_selected_box().cfg.password, "pw1");  // as a download proposed it
    helpfunc_scan_popup(message_text(45), 1, 1);

    ScanAnswer back{};
    back.router_ip = 0x0A4D001E;  // 10.77.0.30
    back.holder_ip = 0x0A4D0009;  // another station holds it now
    const uint8_t hw[6] = {0x00, 0xa0, 0xf9, 0x00, 0x00, 0x07};
    std::memcpy(back.hw, hw, 6);
    cbfunc_firmware(&back);

    EXPECT_EQ(list_items(w()->SelectionList),
              (std::vector<std::string>{" 00-a0-f9-00-00-03      10.77.0.3 ",
                                        "(00-a0-f9-00-00-07      10.77.0.30)"}));
    EXPECT_TRUE(selected_positions(w()->SelectionList).empty());
    ListNode* node = main_router_list->ops->list_get_at(main_router_list, 2);
    auto* entry = static_cast<RouterEntry*>(node->element);
    EXPECT_STREQ(entry->name, "10.77.0.30");
    EXPECT_EQ(entry->held, 1u);
    EXPECT_STREQ(entry->holder, "10.77.0.9");
    EXPECT_FALSE(is_managed("*RConfigDialog"));
    EXPECT_FALSE(is_managed("*ScanDialog"));
    EXPECT_TRUE(XtIsSensitive(w()->Overview));
    EXPECT_FALSE(XtIsSensitive(w()->ConfigureRouter));
    EXPECT_TRUE(XtIsSensitive(w()->SelectionList));
    // The router is no longer registered: nothing of it stays selected, its
    // password least of all.
    EXPECT_STREQ(helpfunc_selected_box.cfg.password, "");
    EXPECT_STREQ(helpfunc_selected_box.name, "");
    EXPECT_EQ(helpfunc_selected_box.sel_pos, -1);
}

// ------------------------------------------- against the simulated router ---

class DownloadTest : public RouterSettingsFixture {
protected:
    // The router at 10.77.0.2 on firmware 2.10, with one line target.
    static SimRouter held_router()
    {
        SimRouter r = sim_router("r1", "10.77.0.2", "00:a0:f9:00:00:01");
        r.phone = "0301234";
        r.firmware = "2.10";
        r.lines.push_back(known_line(0, "10.1.1.1", "555"));
        return r;
    }

    // Waits for the download's end: the router restarted and the dialog
    // closed without an error.
    static void download_ends(PeerProcess* peer)
    {
        ASSERT_TRUE(event_seen(peer, "restarted", DOWNLOAD_WAIT_MS));
        ASSERT_TRUE(pump_until([] { return !is_managed("*RConfigDialog"); }, DOWNLOAD_WAIT_MS));
        EXPECT_FALSE(error_shown()) << error_text();
    }

    // What the router holds once it has stopped.
    static SimRouter held_after(PeerProcess* peer)
    {
        SimRouter now;
        peer->stop();
        EXPECT_TRUE(peer->router("r1", &now)) << peer->error();
        return now;
    }

    static void answer(QuestionAction a)
    {
        QuestionCB(nullptr, action_data(a), nullptr);
        pump();
    }

    static std::string question() { return label("*Question2Dialog.Question2DialogMessage"); }

    static std::string file_text(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The busy notice's texts while `done` does not hold.
    std::vector<std::string> notice_texts_until(const std::function<bool()>& done)
    {
        std::vector<std::string> texts;
        pump_until(
            [&] {
                std::string t = label("*ScanDialog*ScanDialogMessage");
                if (is_managed("*ScanDialog") && (texts.empty() || texts.back() != t))
                    texts.push_back(t);
                return done();
            },
            DOWNLOAD_WAIT_MS);
        return texts;
    }

    PeerProcess* router(SimRouter r)
    {
        if (!start_back_end())
            return nullptr;
        return start_peer(1, {r});
    }

    // `r` registered, with its tables read, images of versions 2.10 and 3.00
    // at hand and the settings dialog open; null when the router does not
    // start or cannot be registered.
    PeerProcess* settings_of(const SimRouter& r)
    {
        PeerProcess* peer = router(r);
        if (peer == nullptr)
            return nullptr;
        select_router(0x0A4D0002, 1);
        if (!register_router(0x0A4D0002))
            return nullptr;
        image(1, "2.10");
        image(1, "3.00");
        open_settings();
        return peer;
    }
};

TEST_F(DownloadTest, FirmwareChangeResetsDownloadsAndRewritesTheListLine)
{
    SimRouter r = held_router();
    r.routes.push_back(sim_route(0, "255.255.255.0", "10.2.0.0", "10.1.1.1"));
    PeerProcess* peer = settings_of(r);
    ASSERT_NE(peer, nullptr);
    press(RCONFIG_ACTION_FIRMWARE);
    XmListSelectPos(w()->FirmwareList, 2, True);
    FirmwareCB(nullptr, action_data(FIRMWARE_ACTION_OK), nullptr);
    ASSERT_EQ(text_of(w()->RVersionText), "3.00");

    press(RCONFIG_ACTION_OK);
    EXPECT_TRUE(is_managed("*ScanDialog"));
    EXPECT_EQ(label("*ScanDialog*ScanDialogMessage"), "Start Firmwaredownload To The Router");
    std::vector<std::string> texts =
        notice_texts_until([] { return !is_managed("*RConfigDialog"); });
    ASSERT_FALSE(is_managed("*RConfigDialog")) << "the download did not end";
    EXPECT_FALSE(error_shown()) << error_text();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.front(), "Start Firmwaredownload To The Router");
    EXPECT_EQ(texts.back(), "Waiting For Router To Be Ready");
    int loading = 0;
    std::string previous;
    for (const std::string& t : texts) {
        if (t.rfind("Loading Firmware ", 0) != 0)
            continue;
        ++loading;
        EXPECT_LT(previous, t) << "percentages only grow";  // "%3d": text order is number order
        previous = t;
    }
    EXPECT_GE(loading, 1);

    EXPECT_EQ(peer->requests(PeerLogLine::RX, CODE_RESET).size(), 1u) << "it held tables";
    EXPECT_EQ(list_items(w()->SelectionList),
              (std::vector<std::string>{" 00-a0-f9-00-00-01      10.77.0.2 "}));
    EXPECT_EQ(main_line_list, nullptr);
    EXPECT_FALSE(XtIsSensitive(w()->ConfigureRouter));
    EXPECT_TRUE(XtIsSensitive(w()->Overview));

    SimRouter now;
    peer->stop();
    ASSERT_TRUE(peer->router("r1", &now)) << peer->error();
    EXPECT_EQ(now.firmware, "3.00");
    ASSERT_EQ(now.lines.size(), 1u);
    ASSERT_EQ(now.routes.size(), 1u);
    EXPECT_EQ(now.routes[0].match, "10.2.0.0");
}

// A router that takes the reset and the first chunks, then stops answering:
// the message says that it is now reset and without configuration, and
// where the copy of the tables went, in both languages.
TEST_F(DownloadTest, DownloadFailingAfterTheResetSaysTheRouterIsWithoutConfiguration)
{
    EmergencyFileLock lock;
    SimRouter r = held_router();
    r.knobs = {"silent-after 10"};  // a few chunks into the image
    PeerProcess* peer = settings_of(r);
    ASSERT_NE(peer, nullptr);
    type(w()->RVersionText, "3.00");
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(pump_until([] { return error_shown(); }, DOWNLOAD_WAIT_MS)) << peer->log_text();
    EXPECT_EQ(peer->requests(PeerLogLine::RX, CODE_RESET).size(), 1u);
    EXPECT_EQ(error_text(),
              "Router Does Not Answer - Connection Closed\n"
              "The Router Has Been Reset And Is Now Without Configuration\n"
              "Configuration Saved To /tmp/save.cfg");
    std::ifstream copy("/tmp/save.cfg");
    EXPECT_TRUE(copy.good()) << "the copy the message names";
}

// The router takes the whole image, then restarts with the one it ran
// before: no success, and the message says what it answered at its
// address, never that it is without configuration. It is said once the
// router has announced itself and answered the question for its version
// (a state query's three ticks), not at the end of the restart's time
// (the program went on sending the start command for 76 s).
TEST_F(DownloadTest, RouterBackWithItsOldImageIsSaidWhenItAnnouncesItself)
{
    constexpr int SAID_WITHIN_MS = 6000;  // the state query's three ticks, and one to spare
    EmergencyFileLock lock;
    SimRouter r = held_router();
    r.knobs = {"restart-old-image yes"};
    PeerProcess* peer = settings_of(r);
    ASSERT_NE(peer, nullptr);
    type(w()->RVersionText, "3.00");
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(event_seen(peer, "restarted with its old image", DOWNLOAD_WAIT_MS))
        << peer->log_text();
    ASSERT_TRUE(pump_until([] { return error_shown(); }, SAID_WITHIN_MS)) << peer->log_text();
    EXPECT_FALSE(is_managed("*ScanDialog")) << "the notice is gone with the message";
    EXPECT_EQ(error_text(),
              "Error During Firmwaredownload:\nThe Router Came Back With Its Old Firmware;\n"
              "The New Firmware Was Not Loaded\n"
              "The Router Answers At 10.77.0.2\nWith Firmware 2.10, DSS1 (international);\n"
              "Whether It Still Holds Its Tables Is Not Known\n"
              "Configuration Saved To /tmp/save.cfg");
    EXPECT_EQ(main_line_list, nullptr);
    EXPECT_EQ(held_after(peer).firmware, "2.10");
}

TEST_F(DownloadTest, RouterWithoutConfigurationIsConfiguredByADownload)
{
    SimRouter r = sim_router("r1", "10.77.0.2", "00:a0:f9:00:00:07");
    r.configured = false;
    PeerProcess* peer = router(r);
    ASSERT_NE(peer, nullptr);
    image(1, "2.10");
    select_router(0, 7);
    open_settings();
    EXPECT_EQ(text_of(w()->RVersionText), "2.10");
    type(w()->RNameText, "10.77.0.30");
    type(w()->RNetmaskText, "255.255.255.0");
    type(w()->RPhoneText, "0305555");
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(event_seen(peer, "restarted address=10.77.0.30", DOWNLOAD_WAIT_MS));
    ASSERT_TRUE(pump_until([] { return !is_managed("*RConfigDialog"); }, DOWNLOAD_WAIT_MS));
    EXPECT_FALSE(error_shown()) << error_text();
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_RESET).empty()) << "nothing to reset";
    EXPECT_EQ(list_items(w()->SelectionList),
              (std::vector<std::string>{" 00-a0-f9-00-00-07      10.77.0.30 "}));
    SimRouter now;
    peer->stop();
    ASSERT_TRUE(peer->router("r1", &now)) << peer->error();
    EXPECT_EQ(now.phone, "0305555");
    EXPECT_TRUE(now.lines.empty());
}

TEST_F(DownloadTest, FirmwareUpdateOnTheSamePermanentConnectionKeepsTheTables)
{
    SimRouter r = sim_router("r1", "10.77.0.2", "00:a0:f9:00:00:01");
    r.phone = "0301234";
    r.firmware = "2.10";
    r.permanent = 2;
    r.lines.push_back(known_line(0, "10.1.1.1", "555"));
    PeerProcess* peer = settings_of(r);
    ASSERT_NE(peer, nullptr);
    EXPECT_STREQ(XtName(shown_button()), "ISDN_TYP_2_11");
    type(w()->RVersionText, "3.00");
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(event_seen(peer, "restarted", DOWNLOAD_WAIT_MS));
    ASSERT_TRUE(pump_until([] { return !is_managed("*RConfigDialog"); }, DOWNLOAD_WAIT_MS));
    SimRouter now;
    peer->stop();
    ASSERT_TRUE(peer->router("r1", &now)) << peer->error();
    EXPECT_EQ(now.permanent, 2);
    ASSERT_EQ(now.lines.size(), 1u) << "a firmware-only update keeps the line target";
}

TEST_F(DownloadTest, DownloadsThatMustNotStart)
{
    PeerProcess* peer = settings_of(held_router());
    ASSERT_NE(peer, nullptr);

    // A version whose image has gone meanwhile: named, with the reason.
    type(w()->RVersionText, "9.99");
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(error_shown());
    EXPECT_EQ(error_text(), "Firmware File " + gui_data_dir() +
                                "/fw_dss1.9.99 Cannot Be Used:\nNo such file or directory");
    close_error();

    // An image the patcher refuses.
    FirmwareFixtureLayout broken;
    broken.marker = false;
    ASSERT_FALSE(firmware_fixture_write(gui_data_dir(), 1, "4.00", broken).empty());
    type(w()->RVersionText, "4.00");
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(error_shown());
    EXPECT_EQ(error_text(), "Firmware File " + gui_data_dir() +
                                "/fw_dss1.4.00 Cannot Be Used:\nIt Is Not A Firmware Image (Its "
                                "Marker Is Missing)");

    EXPECT_FALSE(is_managed("*ScanDialog"));
    EXPECT_TRUE(is_managed("*RConfigDialog"));
    pump();
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_RESET).empty());
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_FW_REQUEST).empty());
    EXPECT_EQ(highstate_get_state(), HIGHSTATE_CONNECTED);
}

// A new permanent connection downloads empty tables: before anything is
// sent the tables as read go to the emergency copy and the question says
// that everything will be erased and where the copy is. No sends nothing;
// Yes downloads.
TEST_F(DownloadTest, EmptyTablesAreAskedForWithACopyOfTheTablesFirst)
{
    EmergencyFileLock lock;
    SimRouter r = held_router();
    r.routes.push_back(sim_route(0, "255.255.255.0", "10.2.0.0", "10.1.1.1"));
    PeerProcess* peer = settings_of(r);
    ASSERT_NE(peer, nullptr);
    choose(w()->ISDN_TYP_2_11, RCONFIG_ACTION_FVS01);

    const std::string asked =
        "The New Permanent Connection Needs Empty Tables:\n"
        "The Download Erases Every Line Target, Route And Filter Rule\n"
        "Configuration Saved To /tmp/save.cfg\n"
        "Start The Firmwaredownload All The Same?";
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(is_managed("*Question2Dialog"));
    EXPECT_EQ(question(), asked);
    const std::string copy = file_text("/tmp/save.cfg");
    EXPECT_NE(copy.find("10.1.1.1"), std::string::npos) << copy;
    EXPECT_NE(copy.find("10.2.0.0"), std::string::npos) << copy;
    answer(QUESTION_ACTION_SUBNET_NO);
    EXPECT_TRUE(is_managed("*RConfigDialog"));
    EXPECT_FALSE(is_managed("*ScanDialog"));
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_RESET).empty());
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_FW_REQUEST).empty());

    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(is_managed("*Question2Dialog"));
    EXPECT_EQ(question().substr(0, 40), asked.substr(0, 40));
    answer(QUESTION_ACTION_SUBNET_YES);
    ASSERT_NO_FATAL_FAILURE(download_ends(peer));
    const SimRouter now = held_after(peer);
    EXPECT_EQ(now.permanent, 2);
    EXPECT_TRUE(now.lines.empty());
    EXPECT_TRUE(now.routes.empty());
}

// A line target whose protocols no definition describes has no place in the
// image: the question names it with its parameters, and Yes downloads the
// others; the copy keeps it.
TEST_F(DownloadTest, LineTargetTheImageCannotCarryIsNamedAndTheUserDecides)
{
    EmergencyFileLock lock;
    SimRouter r = held_router();
    SimLine odd = known_line(1, "10.1.1.2", "666");
    odd.blocksize = 1000;  // no definition has it
    r.lines.push_back(odd);
    PeerProcess* peer = settings_of(r);
    ASSERT_NE(peer, nullptr);
    type(w()->RVersionText, "3.00");
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(is_managed("*Question2Dialog"));
    const std::string text = question();
    EXPECT_EQ(text.rfind("No Definition Describes The Protocols Of These Line Targets;\n"
                         "They Cannot Be Written Into The Firmware And Will Be Lost:\n"
                         "2: 10.1.1.2 666 (L2 code=2 blocksize=1000 ",
                         0),
              0u)
        << text;
    EXPECT_EQ(text.find("10.1.1.1"), std::string::npos) << "only the one left out";
    EXPECT_NE(text.find("\nConfiguration Saved To /tmp/save.cfg\n"
                        "Start The Firmwaredownload All The Same?"),
              std::string::npos)
        << text;
    EXPECT_NE(file_text("/tmp/save.cfg").find("10.1.1.2"), std::string::npos);
    answer(QUESTION_ACTION_SUBNET_NO);
    EXPECT_TRUE(is_managed("*RConfigDialog"));
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_RESET).empty()) << "No sends nothing";

    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(is_managed("*Question2Dialog"));
    answer(QUESTION_ACTION_SUBNET_YES);
    ASSERT_NO_FATAL_FAILURE(download_ends(peer));
    const SimRouter now = held_after(peer);
    EXPECT_EQ(now.firmware, "3.00");
    ASSERT_EQ(now.lines.size(), 1u);
    EXPECT_EQ(now.lines[0].host, "10.1.1.1");
}

// The question names the line target with all its protocol parameters, a
// line long enough to carry the dialog off a screen of 1280 pixels: the line
// is broken instead, and the question stands wholly on the screen where the
// resources place it, every word still there.
TEST_F(DownloadTest, QuestionOfALineTargetLeftOutStandsWhollyOnTheScreen)
{
    EmergencyFileLock lock;
    SimRouter r = held_router();
    SimLine odd = known_line(1, "10.100.200.222", "0301234567890");
    odd.blocksize = 1000;  // no definition has it
    r.lines.push_back(odd);
    PeerProcess* peer = settings_of(r);
    ASSERT_NE(peer, nullptr);
    type(w()->RVersionText, "3.00");
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(is_managed("*Question2Dialog"));
    Widget form = XmVANTEROWidgets->Question2Dialog;
    Widget shell = XtParent(form);
    ASSERT_TRUE(pump_until([&] { return XtIsRealized(shell); }));
    pump();
    int x = 0, y = 0;
    shell_position(form, &x, &y);
    Dimension width = 0;
    XtVaGetValues(shell, XmNwidth, &width, nullptr);
    EXPECT_EQ(x, 625) << "where the resources place it";
    EXPECT_LE(x + width, WidthOfScreen(XtScreen(shell)));
    std::string words;
    for (char c : question())
        words += c == '\n' ? ' ' : c;
    EXPECT_NE(words.find("2: 10.100.200.222 0301234567890 (L2 code=2 blocksize=1000 "),
              std::string::npos)
        << question();
    EXPECT_NE(question().find("\nConfiguration Saved To /tmp/save.cfg\n"
                              "Start The Firmwaredownload All The Same?"),
              std::string::npos)
        << question();
    // Its last line stood on the tops of Yes and No.
    expect_dialog_whole(form, "the question");
    answer(QUESTION_ACTION_SUBNET_NO);
}

// The same question on a screen of 1024 x 768, in both languages, naming
// three line targets: the text covered Yes and hid No, the box 382 x 155.
class SmallScreenDownloadTest : public DownloadTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (!start_on_screen(1024, 768))
            GTEST_SKIP() << "the toolkit of this process runs on another screen";
        if (!start_in_german(GetParam()))
            GTEST_SKIP() << "the toolkit of this process runs in the other language";
        DownloadTest::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(Languages, SmallScreenDownloadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "German" : "English";
                         });

TEST_P(SmallScreenDownloadTest, QuestionOfLineTargetsLeftOutStandsWhole)
{
    EmergencyFileLock lock;
    SimRouter r = held_router();
    for (int i = 1; i <= 3; ++i) {
        SimLine odd = known_line(i, "10.100.200." + std::to_string(220 + i), "0301234567890");
        odd.blocksize = 1000 + i;  // no definition has it
        r.lines.push_back(odd);
    }
    PeerProcess* peer = settings_of(r);
    ASSERT_NE(peer, nullptr);
    type(w()->RVersionText, "3.00");
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(is_managed("*Question2Dialog"));
    Widget form = XmVANTEROWidgets->Question2Dialog;
    ASSERT_TRUE(pump_until([&] { return XtIsRealized(XtParent(form)); }));
    pump();
    for (int i = 1; i <= 3; ++i)
        EXPECT_NE(question().find("10.100.200." + std::to_string(220 + i)), std::string::npos)
            << question();
    expect_dialog_whole(form, "the question");
    answer(QUESTION_ACTION_SUBNET_NO);
}

}  // namespace
