// The router settings dialog: what it shows for routers with and without
// configuration, the check of its fields, the option menu, the subnet
// question, and against the simulated router the three kinds of request
// (settings, password, both), the guard while one is on its way, and the
// question after the router could not write its flash memory.
#include <gtest/gtest.h>

#include <Xm/ToggleB.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "host.h"
#include "router_settings_fixture.h"

namespace {

// Request codes by which the simulated router's log of received datagrams is filtered below, so
// that settings, password and reset requests are each counted apart.
constexpr int CODE_SET_PASSWORD = 0x1005;
constexpr int CODE_ROUTER_DATA = 0x1018;
constexpr int CODE_RESET = 0x0004;

// Adds nothing to the fixture: the tests under it lay images and stored configurations directly
// and start no simulated router.
class RouterSettingsTest : public RouterSettingsFixture {};

// ------------------------------------------------------------ filling ---

struct FillRow {
    const char* what;
    bool configured;
    bool has_1tr6;
    bool has_dss1;
    bool menu;  // option menu and "RChangeFirmware"
    // Expected sensitivity of the ISDN_1TR6 button, the ISDN_EURO button and the three permanent
    // buttons, in that order.
    bool b1tr6;
    bool beuro;
    bool permanent;
    const char* shown;    // button name
    const char* version;  // "RVersionText"
};

TEST_F(RouterSettingsTest, FillTableForRoutersWithAndWithoutConfiguration)
{
    // Configured rows always show ISDN_TYP_2_11 and the stored "1.50", whatever images lie there.
    // Unconfigured rows show ISDN_1TR6 only when the 1TR6 image lies alone, and otherwise
    // ISDN_EURO with the DSS1 version. The menu is sensitive whenever at least one image exists.
    const FillRow rows[] = {
        {"unconfigured, no image", false, false, false, false, false, false, false, "ISDN_EURO",
         ""},
        {"unconfigured, 1TR6 only", false, true, false, true, true, false, true, "ISDN_1TR6",
         "1.00"},
        {"unconfigured, DSS1 only", false, false, true, true, false, true, true, "ISDN_EURO",
         "2.10"},
        {"unconfigured, both", false, true, true, true, true, true, true, "ISDN_EURO", "2.10"},
        {"configured, no image", true, false, false, false, false, false, false, "ISDN_TYP_2_11",
         "1.50"},
        {"configured, 1TR6 only", true, true, false, true, true, false, true, "ISDN_TYP_2_11",
         "1.50"},
        {"configured, DSS1 only", true, false, true, true, false, true, true, "ISDN_TYP_2_11",
         "1.50"},
        {"configured, both", true, true, true, true, true, true, true, "ISDN_TYP_2_11", "1.50"},
    };
    // Pre-incremented per row, so the rows select routers whose last hardware bytes run 11 to 18
    // and no two rows share one.
    int last = 10;
    for (const FillRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from no images, so it sees only the images it lays itself.
        remove_images();
        if (row.has_1tr6)
            image(0, "1.00");
        if (row.has_dss1)
            image(1, "2.10");
        if (row.configured) {
            select_router(0x0A4D0002, static_cast<uint8_t>(++last));
            // A 1TR6 router on FVS01, whose own version has no image here.
            configured("10.77.0.2", "0301234", 0, 2, "1.50");
        } else {
            select_router(0, static_cast<uint8_t>(++last));
        }
        open_settings();
        // Comparing with False turns the toolkit's Boolean into a plain bool for the comparison
        // with the row.
        EXPECT_EQ(XtIsSensitive(w()->RISDNMode) != False, row.menu);
        EXPECT_EQ(XtIsSensitive(w()->RChangeFirmware) != False, row.menu);
        EXPECT_EQ(XtIsSensitive(w()->ISDN_1TR6) != False, row.b1tr6);
        EXPECT_EQ(XtIsSensitive(w()->ISDN_EURO) != False, row.beuro);
        for (Widget p : {w()->ISDN_TYP_0_4, w()->ISDN_TYP_2_11, w()->ISDN_TYP_2_12})
            EXPECT_EQ(XtIsSensitive(p) != False, row.permanent);
        EXPECT_STREQ(XtName(shown_button()), row.shown);
        EXPECT_EQ(text_of(w()->RVersionText), row.version);
        EXPECT_EQ(text_of(w()->RNameText), row.configured ? "10.77.0.2" : "");
        EXPECT_EQ(text_of(w()->RPhoneText), row.configured ? "0301234" : "");
        // Worked case: an unconfigured row with both images expects family 1, and one with only
        // the 1TR6 image expects 0. An unconfigured row with no image expects 1 too. Configured
        // rows expect the stored family 0.
        EXPECT_EQ(rconfig_shown_family(),
                  row.configured ? 0 : (row.has_1tr6 && !row.has_dss1 ? 0 : 1));
        // Cancel closes the dialog, so the next row's open_settings fills it afresh from that
        // row's router.
        press(RCONFIG_ACTION_CANCEL);
        EXPECT_FALSE(is_managed("*RConfigDialog"));
    }
}

TEST_F(RouterSettingsTest, OptionMenuShowsOwnFirmwareForOwnFamilyElseFirstImage)
{
    // The router's own family is 1 with firmware 2.10. Family 0 has two images and family 1 has
    // one, which is never shown here.
    image(0, "1.00");
    image(0, "0.90");
    image(1, "3.00");
    select_router(0x0A4D0002, 1);
    configured("10.77.0.2", "0301234", 1, 0, "2.10");
    open_settings();
    EXPECT_STREQ(XtName(shown_button()), "ISDN_EURO");

    choose(w()->ISDN_TYP_2_11, RCONFIG_ACTION_FVS01);
    EXPECT_EQ(text_of(w()->RVersionText), "2.10") << "a permanent button of its own family";
    choose(w()->ISDN_1TR6, RCONFIG_ACTION_1TR6);
    // The expected value is 0.90, not 1.00, although 1.00 was laid first.
    EXPECT_EQ(text_of(w()->RVersionText), "0.90") << "the other family's first version";
    choose(w()->ISDN_EURO, RCONFIG_ACTION_EURO);
    // Back on its own family the router shows its own 2.10, not the 3.00 image of that family.
    EXPECT_EQ(text_of(w()->RVersionText), "2.10");
}

// ------------------------------------------------------------ checking ---

struct CheckRow {
    const char* what;
    const char* name;
    const char* netmask;
    const char* phone;
    // toggle_exclusive sets the exclusive toggle of the password settings. other_family picks
    // ISDN_1TR6 while the stored family is 1.
    bool toggle_exclusive;
    bool other_family;
    // Positive codes are field errors. Zero means nothing changed. The negative codes tell what a
    // request would carry: -1 only the flag, -2 only the phone, -3 the flag with the netmask, -4
    // another family.
    int code;             // helpfunc_check_rconfig_data
    const char* message;  // error box, "" none
    const char* focus;    // field with the focus, "" unchanged
};

TEST_F(RouterSettingsTest, CheckTableGivesCodeMessageAndFocus)
{
    // Images of both families are needed, so that the other-family row has a 1TR6 image to choose.
    image(1, "2.10");
    image(0, "1.00");
    // The "nothing changed" row types the stored name with a leading space and a trailing tab and
    // still expects 0, so the check compares the name without that white space.
    const CheckRow rows[] = {
        {"name does not resolve", "nohost", "255.255.255.0", "0301234", false, false, 16,
         "IP-Address Not Correct", "RNameText"},
        {"name 0.0.0.0", "0.0.0.0", "255.255.255.0", "0301234", false, false, 16,
         "IP-Address Not Correct", "RNameText"},
        {"netmask", "10.77.0.2", "255.255.x.0", "0301234", false, false, 22, "Mask Not Correct",
         "RNetmaskText"},
        {"phone with final s", "10.77.0.2", "255.255.255.0", "0301234s", false, false, 18,
         "Phone Number Not Correct", "RPhoneText"},
        {"empty phone", "10.77.0.2", "255.255.255.0", "", false, false, 18,
         "Phone Number Not Correct", "RPhoneText"},
        {"nothing changed", " 10.77.0.2\t", "255.255.255.0", "0301234", false, false, 0, "", ""},
        {"flag only", "10.77.0.2", "255.255.255.0", "0301234", true, false, -1, "", ""},
        {"phone only", "10.77.0.2", "255.255.255.0", "0309999", false, false, -2, "", ""},
        {"flag and netmask", "10.77.0.2", "255.255.0.0", "0301234", true, false, -3, "", ""},
        {"other family", "10.77.0.2", "255.255.255.0", "0301234", true, true, -4, "", ""},
    };
    select_router(0x0A4D0002, 1);
    configured("10.77.0.2", "0301234", 1, 0, "2.10");
    for (const CheckRow& row : rows) {
        SCOPED_TRACE(row.what);
        open_settings();
        type(w()->RNameText, row.name);
        type(w()->RNetmaskText, row.netmask);
        type(w()->RPhoneText, row.phone);
        // The final False asks Motif not to call the toggle's value-changed callbacks, so only the
        // state changes.
        XmToggleButtonSetState(w()->SetPWExclusivToggle, row.toggle_exclusive, False);
        if (row.other_family)
            choose(w()->ISDN_1TR6, RCONFIG_ACTION_1TR6);
        // The focus is parked on the Configure button, so the focus check can tell whether OK
        // moved it to the faulty field.
        XmProcessTraversal(w()->RConfigConfigure, XmTRAVERSE_CURRENT);

        RouterSettings proposal{};
        // The fields are read into a proposal and checked directly, apart from OK, so every row's
        // code is checked even where OK is never pressed.
        helpfunc_get_rconfig_data(&proposal);
        EXPECT_EQ(helpfunc_check_rconfig_data(&helpfunc_selected_box.cfg, &proposal), row.code);

        if (row.code > 0) {
            // OK shows the message and moves the focus; the dialog stays.
            XmProcessTraversal(w()->RConfigConfigure, XmTRAVERSE_CURRENT);
            press(RCONFIG_ACTION_OK);
            pump();
            EXPECT_TRUE(error_shown());
            EXPECT_EQ(error_text(), row.message);
            EXPECT_EQ(error_title(), "Error");
            Widget focus = XmGetFocusWidget(w()->RConfigDialog);
            // A missing focus widget is shown as "(none)", so EXPECT_STREQ is never handed a null
            // pointer.
            EXPECT_STREQ(focus != nullptr ? XtName(focus) : "(none)", row.focus);
            EXPECT_TRUE(is_managed("*RConfigDialog"));
            // The error box is closed here, so the next row's error_shown does not see this row's
            // box.
            close_error();
        } else if (row.code == 0) {
            press(RCONFIG_ACTION_OK);
            // With nothing to send, OK closes the dialog at once and shows no error.
            EXPECT_FALSE(is_managed("*RConfigDialog")) << "nothing to send: OK closes";
            EXPECT_FALSE(error_shown());
        }
        // Negative-code rows never press OK, so nothing is sent for them. Cancel closes the dialog
        // that is still open before the next row.
        press(RCONFIG_ACTION_CANCEL);
    }
}

TEST_F(RouterSettingsTest, RouterWithoutConfigurationAndWithoutImagesCannotBeGivenSettings)
{
    // Address 0 with no stored configuration and no images laid: OK then has no firmware to take
    // the settings from.
    select_router(0, 9);
    open_settings();
    type(w()->RNameText, "10.77.0.30");
    type(w()->RNetmaskText, "255.255.255.0");
    type(w()->RPhoneText, "0301234");
    press(RCONFIG_ACTION_OK);
    pump();
    EXPECT_TRUE(error_shown());
    EXPECT_EQ(error_text(), "Cannot Find Firmware File");
    EXPECT_TRUE(is_managed("*RConfigDialog"));
}

TEST_F(RouterSettingsTest, AddressOutsideTheLocalNetworkIsAskedFirstAndNoKeepsTheDialog)
{
    image(1, "2.10");
    select_router(0x0A4D0002, 1);
    configured("10.77.0.2", "0301234", 1, 0, "2.10");
    open_settings();
    type(w()->RNameText, "10.78.0.2");
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(pump_until([] { return is_managed("*Question2Dialog"); }));
    EXPECT_EQ(label("*Question2Dialog*Question2DialogMessage"),
              "This IP-Address Do Not Belong\nTo Your Local Network! Are You Sure?");
    EXPECT_EQ(label("*Question2Dialog*Question2DialogYes"), "Yes ");
    EXPECT_EQ(rconfig_request_pending(), 0) << "nothing is sent before the answer";

    // The answer is fed straight to the question callback, with no widget, the same way as the No
    // button's action.
    QuestionCB(nullptr, action_data(QUESTION_ACTION_SUBNET_NO), nullptr);
    EXPECT_FALSE(is_managed("*Question2Dialog"));
    EXPECT_TRUE(is_managed("*RConfigDialog"));
    EXPECT_EQ(text_of(w()->RNameText), "10.78.0.2");
    EXPECT_EQ(highstate_get_state(), HIGHSTATE_IDLE);
}

// ------------------------------------------- against the simulated router ---

class RouterRequestTest : public RouterSettingsFixture {
protected:
    // r1 at 10.77.0.2 with one line target, registered; the settings dialog
    // open on it.
    PeerProcess* registered(const std::string& password = "",
                            const std::vector<std::string>& knobs = {})
    {
        // Every failure returns null. Only a failed registration also records a test failure, so
        // callers assert on the result.
        if (!start_back_end())
            return nullptr;
        SimRouter r = sim_router("r1", "10.77.0.2", "00:a0:f9:00:00:01");
        r.phone = "0301234";
        // Family 1 with firmware 2.10 matches image(1, "2.10") below, so the dialog opens with an
        // image of the router's own family.
        r.isdn = 1;
        r.firmware = "2.10";
        r.password = password;
        r.lines.push_back(known_line(0, "10.1.1.1", "555"));
        // Passed to the simulated router as they are. The flash tests use "status router-data 12"
        // to make it refuse the settings.
        r.knobs = knobs;
        PeerProcess* peer = start_peer(1, {r});
        if (peer == nullptr)
            return nullptr;
        select_router(0x0A4D0002, 1);
        // The router was started with this password, so registration uses the same one.
        if (!register_router(0x0A4D0002, password)) {
            ADD_FAILURE() << "registration failed";
            return nullptr;
        }
        image(1, "2.10");
        open_settings();
        return peer;
    }

    // Waits until the settings dialog has gone.
    bool answered(int timeout_ms = GUI_WAIT_MS)
    {
        // An error box also ends the wait, so a failed request does not sit out the whole timeout.
        return pump_until([] { return !is_managed("*RConfigDialog") || error_shown(); },
                          timeout_ms);
    }

    // Types a new password twice in the password dialogs and confirms it.
    void new_password(const char* password)
    {
        helpfunc_popup(Dialog::SetPWDialog);
        // Change is pressed first. Each Enter moves on from the input field to the repeat field
        // and then on, and only then does OK take the password.
        SetPWCB(nullptr, action_data(SETPW_ACTION_CHANGE), nullptr);
        XmTextFieldInsert(w()->InputPWText, 0, const_cast<char*>(password));
        RepeatCB(w()->InputPWText, action_data(REPEAT_REASON_ENTER), nullptr);
        XmTextFieldInsert(w()->RepeatPWText, 0, const_cast<char*>(password));
        RepeatCB(w()->RepeatPWText, action_data(REPEAT_REASON_ENTER), nullptr);
        SetPWCB(nullptr, action_data(SETPW_ACTION_OK), nullptr);
    }
};

TEST_F(RouterRequestTest, SettingsOnlyGuardedUntilTheAnswerThenTakenFromTheProposal)
{
    PeerProcess* peer = registered();
    ASSERT_NE(peer, nullptr);
    type(w()->RPhoneText, "0309999");
    type(w()->RNetmaskText, "255.255.0.0");
    press(RCONFIG_ACTION_OK);
    // The request counts as pending straight after OK, before the router has answered.
    EXPECT_EQ(rconfig_request_pending(), 1);
    EXPECT_FALSE(error_shown()) << "the reboot warning waits for the router's answer";

    // While the request is on its way: a second OK, Cancel and the password
    // and firmware buttons do nothing, and later edits are not taken.
    type(w()->RPhoneText, "0301111");
    press(RCONFIG_ACTION_OK);
    press(RCONFIG_ACTION_CANCEL);
    press(RCONFIG_ACTION_PASSWORD);
    press(RCONFIG_ACTION_FIRMWARE);
    EXPECT_TRUE(is_managed("*RConfigDialog"));
    EXPECT_FALSE(is_managed("*SetPWDialog"));
    EXPECT_FALSE(is_managed("*FirmwareDialog"));

    ASSERT_TRUE(answered());
    EXPECT_FALSE(is_managed("*RConfigDialog"));
    ASSERT_TRUE(error_shown());
    EXPECT_EQ(error_text(), "To Activate Changes Please\nReboot The Router");
    EXPECT_EQ(error_title(), "Warning");
    // The stored configuration takes the proposal sent at the first OK (0309999), not the 0301111
    // typed while it was pending.
    EXPECT_STREQ(helpfunc_selected_box.cfg.phone, "0309999");
    EXPECT_STREQ(helpfunc_selected_box.cfg.netmask, "255.255.0.0");
    EXPECT_EQ(rconfig_request_pending(), 0);

    // One request, counted by number: a repeat the transport sent before
    // the acknowledgement came back is the same request.
    std::set<int> sent;
    // Repeats the transport sends carry the same sequence number, so a set of numbers counts
    // requests, not datagrams.
    for (const PeerLogLine& l : peer->datagrams(PeerLogLine::RX, CODE_ROUTER_DATA))
        sent.insert(l.seq);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_SET_PASSWORD).empty());
    ASSERT_TRUE(event_seen(peer, "router data address=10.77.0.2"));
    SimRouter now;
    // The peer is stopped before its router state is read back.
    peer->stop();
    ASSERT_TRUE(peer->router("r1", &now)) << peer->error();
    EXPECT_EQ(now.phone, "0309999");
    EXPECT_EQ(now.netmask, "255.255.0.0");
    // A settings request leaves the registration connected.
    EXPECT_EQ(highstate_get_state(), HIGHSTATE_CONNECTED) << "the registration stays";
}

TEST_F(RouterRequestTest, PasswordOnlySendsThePasswordAndShowsNothing)
{
    PeerProcess* peer = registered("alt");
    ASSERT_NE(peer, nullptr);
    new_password("neu");
    // With only the password and the exclusive flag changed, the check gives the flag-only case,
    // so no router data request is sent.
    XmToggleButtonSetState(w()->SetPWExclusivToggle, True, False);
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(answered());
    EXPECT_FALSE(is_managed("*RConfigDialog"));
    EXPECT_FALSE(error_shown());
    EXPECT_STREQ(helpfunc_selected_box.cfg.password, "neu");
    EXPECT_EQ(helpfunc_selected_box.cfg.exclusive, 1);
    // The entry at the selected list position must now be marked as held by this station.
    ListNode* node =
        main_router_list->ops->list_get_at(main_router_list, helpfunc_selected_box.sel_pos);
    EXPECT_EQ(static_cast<RouterEntry*>(node->element)->held, 1u) << "held by this station now";
    EXPECT_TRUE(event_seen(peer, "password changed to neu exclusive=10.77.0.1"));
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_ROUTER_DATA).empty());
}

TEST_F(RouterRequestTest, BothSendsThePasswordFirstThenTheSettings)
{
    PeerProcess* peer = registered("alt");
    ASSERT_NE(peer, nullptr);
    new_password("neu");
    type(w()->RNetmaskText, "255.255.0.0");
    press(RCONFIG_ACTION_OK);
    // Both requests are answered before the dialog closes, and the reboot warning follows the
    // settings part.
    ASSERT_TRUE(pump_until([] { return !is_managed("*RConfigDialog"); }));
    ASSERT_TRUE(error_shown());
    EXPECT_EQ(error_text(), "To Activate Changes Please\nReboot The Router");
    EXPECT_STREQ(helpfunc_selected_box.cfg.password, "neu");
    EXPECT_STREQ(helpfunc_selected_box.cfg.netmask, "255.255.0.0");

    std::vector<std::string> events = peer->events("r1");
    int password_at = -1;
    int data_at = -1;
    for (size_t i = 0; i < events.size(); ++i) {
        // rfind with start 0 tests only for a prefix. Each index ends as the last event that
        // matched.
        if (events[i].rfind("password changed to neu", 0) == 0)
            password_at = static_cast<int>(i);
        if (events[i].rfind("router data", 0) == 0)
            data_at = static_cast<int>(i);
    }
    ASSERT_GE(password_at, 0);
    ASSERT_GE(data_at, 0);
    EXPECT_LT(password_at, data_at);
}

// ----------------------------------------- flash failure and the question ---

TEST_F(RouterRequestTest, FlashFailureOnTheSettingsThenYesDownloadsTheRefusedProposal)
{
    EmergencyFileLock lock;
    // A router-data status of 12 leads to the flash question. main_error(12) below raises the same
    // question on its own.
    PeerProcess* peer = registered("alt", {"status router-data 12"});
    ASSERT_NE(peer, nullptr);
    type(w()->RPhoneText, "0307777");
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(pump_until([] { return is_managed("*QuestionDialog"); }));
    EXPECT_FALSE(is_managed("*RConfigDialog"));
    EXPECT_EQ(label("*QuestionDialog*QuestionDialogMessage"),
              "Writing Into The Flashrom failed!\nDo You Want A New Download With The New\n"
              "Configuration Data?");
    // The line table stays loaded, because a download needs it.
    EXPECT_NE(main_line_list, nullptr) << "the tables stay for the download";
    RouterSettings refused{};
    // The refused proposal is kept for the download and carries the phone typed above.
    ASSERT_TRUE(rconfig_refused_proposal(&refused));
    EXPECT_STREQ(refused.phone, "0307777");

    QuestionCB(nullptr, action_data(QUESTION_ACTION_DOWNLOAD_YES), nullptr);
    EXPECT_FALSE(is_managed("*QuestionDialog"));
    ASSERT_TRUE(event_seen(peer, "restarted address=10.77.0.2", DOWNLOAD_WAIT_MS));
    // Exactly one reset request reaches the router before the download.
    EXPECT_EQ(peer->requests(PeerLogLine::RX, CODE_RESET).size(), 1u);
    ASSERT_TRUE(pump_until([] { return !is_managed("*ScanDialog"); }, DOWNLOAD_WAIT_MS));
    EXPECT_FALSE(error_shown()) << error_text();
    // After the download the line table is gone, so nothing is registered any more.
    EXPECT_EQ(main_line_list, nullptr) << "after the download nothing is registered";

    SimRouter now;
    peer->stop();
    ASSERT_TRUE(peer->router("r1", &now)) << peer->error();
    EXPECT_EQ(now.phone, "0307777") << "the image carried the refused proposal";
    // The image carried the new phone but kept the old password "alt", since only the settings
    // were refused.
    EXPECT_EQ(now.password, "alt");
    ASSERT_EQ(now.lines.size(), 1u) << "and the tables";
    EXPECT_EQ(now.lines[0].host, "10.1.1.1");
}

TEST_F(RouterRequestTest, FlashFailureThenNoSavesTheTablesAndDeregisters)
{
    EmergencyFileLock lock;
    // An old copy is removed first, so the content check below reads only what this run saved.
    std::remove("/tmp/save.cfg");
    PeerProcess* peer = registered("", {"status router-data 12"});
    ASSERT_NE(peer, nullptr);
    type(w()->RPhoneText, "0307777");
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(pump_until([] { return is_managed("*QuestionDialog"); }));

    QuestionCB(nullptr, action_data(QUESTION_ACTION_DOWNLOAD_NO), nullptr);
    EXPECT_FALSE(is_managed("*QuestionDialog"));
    EXPECT_TRUE(error_shown());
    EXPECT_EQ(error_text(),
              "Protocol Violation - Connection Closed\nConfiguration Saved To /tmp/save.cfg");
    EXPECT_EQ(main_line_list, nullptr);
    // Deregistration clears the selection to -1 and leaves only Overview usable.
    EXPECT_EQ(helpfunc_selected_box.sel_pos, -1);
    EXPECT_FALSE(XtIsSensitive(w()->ConfigureRouter));
    EXPECT_TRUE(XtIsSensitive(w()->Overview));
    std::ifstream saved("/tmp/save.cfg");
    std::stringstream content;
    content << saved.rdbuf();
    EXPECT_NE(content.str().find("10.1.1.1"), std::string::npos);
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_RESET).empty());
    // Answering No also drops the refused proposal.
    EXPECT_FALSE(rconfig_refused_proposal(nullptr));
}

TEST_F(RouterRequestTest, QuestionAfterAnOtherFailureDoesNotOfferAnOldProposal)
{
    EmergencyFileLock lock;
    // Status 5 is not the flash failure: a plain error box follows, with no question, and the
    // request is no longer pending.
    PeerProcess* peer = registered("", {"status router-data 5"});
    ASSERT_NE(peer, nullptr);
    type(w()->RPhoneText, "0307777");
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(pump_until([] { return error_shown(); }));
    EXPECT_FALSE(is_managed("*QuestionDialog"));
    EXPECT_EQ(rconfig_request_pending(), 0);
    pump();
    close_error();

    // A later refusal that no request of the dialog caused (a table write):
    // the question then offers the current settings, not that proposal.
    main_error(12);
    // main_error(12) opens the question directly, without a request from the dialog, so no refused
    // proposal may be offered.
    ASSERT_TRUE(is_managed("*QuestionDialog"));
    EXPECT_FALSE(rconfig_refused_proposal(nullptr));
}

TEST_F(RouterRequestTest, YesWhenTheRouterCannotBeOpenedAgainSaysSoAndCleansUp)
{
    EmergencyFileLock lock;
    PeerProcess* peer = registered("alt", {"status router-data 12"});
    ASSERT_NE(peer, nullptr);
    type(w()->RPhoneText, "0307777");
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(pump_until([] { return is_managed("*QuestionDialog"); }));
    // Someone else's password by now: the router refuses the new open.
    myutil_copy_text(test_selected_box().cfg.password, "falsch");

    QuestionCB(nullptr, action_data(QUESTION_ACTION_DOWNLOAD_YES), nullptr);
    ASSERT_TRUE(pump_until([] { return error_shown(); }));
    EXPECT_EQ(error_text(),
              "Cannot Start Firmwaredownload:\nThe Router Does Not Accept The Connection\n"
              "Protocol Violation - Connection Closed\nConfiguration Saved To /tmp/save.cfg");
    EXPECT_FALSE(is_managed("*ScanDialog"));
    EXPECT_EQ(main_line_list, nullptr);
    EXPECT_FALSE(XtIsSensitive(w()->ConfigureRouter));
    // The refused open means no reset was sent, and the tables were saved and released as the text
    // says.
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_RESET).empty());
}

// The router's own question left no room for another: a line target that
// the image cannot carry keeps the download it offered from starting, and
// the refusal names it; nothing is reset and the tables go to the copy.
TEST_F(RouterRequestTest, YesWithALineTargetTheImageCannotCarryNamesItAndSendsNothing)
{
    EmergencyFileLock lock;
    PeerProcess* peer = registered("alt", {"status router-data 12"});
    ASSERT_NE(peer, nullptr);
    type(w()->RPhoneText, "0307777");
    press(RCONFIG_ACTION_OK);
    ASSERT_TRUE(pump_until([] { return is_managed("*QuestionDialog"); }));
    auto* line = static_cast<LineTarget*>(main_line_list->head->element);
    line->proto2 = nullptr;  // as a row no definition matches leaves it

    QuestionCB(nullptr, action_data(QUESTION_ACTION_DOWNLOAD_YES), nullptr);
    ASSERT_TRUE(pump_until([] { return error_shown(); }));
    const std::string text = error_text();
    // The message must begin with the header and the target's number and host. The text after the
    // host is left open up to the closing parenthesis that the next check looks for.
    EXPECT_EQ(text.rfind("Line Targets With Unknown Protocols\nCannot Be Written Into The "
                         "Firmware\nFirmwaredownload Not Started\n1: 10.1.1.1 ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find(")\nProtocol Violation - Connection Closed\n"
                        "Configuration Saved To /tmp/save.cfg"),
              std::string::npos)
        << text;
    // One more pump lets any datagram still due go out before the reset log is read.
    pump();
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_RESET).empty());
    EXPECT_EQ(main_line_list, nullptr);
}

}  // namespace
