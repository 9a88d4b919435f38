// The main window's button table, the start-up texts and the failure rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dialog_names.h"
#include "download_mark.h"
#include "firmware_download.h"
#include "main_error_rules.h"
#include "main_window_states.h"
#include "message_tables.h"
#include "myutil.h"
#include "startup_rules.h"

namespace {

// Puts back the default language at scope exit; the tests below switch between English (nullptr)
// and German ("Anmelden") inside their loops.
struct LanguageGuard {
    ~LanguageGuard() { messages_choose_language(nullptr); }
};

// Each row gives the eight button flags main_window_buttons sets for a state; for example a failed
// start leaves only the last flag set, and the three registered states all share the second and
// seventh flags.
TEST(MainWindowStatesTest, ButtonTable)
{
    const struct {
        const char* what;
        MainState state;
        MainButtons buttons;
    } cases[] = {
        {"idle", MainState::IDLE, {0, 0, 0, 0, 0, 1, 0, 1}},
        {"start failed", MainState::START_FAILED, {0, 0, 0, 0, 0, 0, 0, 1}},
        {"selected", MainState::ROUTER_SELECTED, {1, 0, 0, 0, 0, 1, 0, 1}},
        {"registering", MainState::REGISTERING, {0, 0, 0, 0, 0, 1, 0, 0}},
        {"refused", MainState::REFUSED, {0, 0, 0, 0, 0, 1, 0, 1}},
        {"no address", MainState::UNCONFIGURED_ROUTER, {0, 1, 0, 0, 0, 0, 1, 0}},
        {"registered", MainState::REGISTERED_LINES, {0, 1, 1, 1, 1, 0, 1, 0}},
        {"no lines", MainState::REGISTERED_NO_LINES, {0, 1, 1, 0, 0, 0, 1, 0}},
        {"unknown", MainState::REGISTERED_UNKNOWN, {0, 1, 0, 0, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        MainButtons b = main_window_buttons(c.state);
        // The two structures are compared as raw bytes, so all eight flags must match at once; the
        // state's name is printed on failure.
        EXPECT_EQ(std::memcmp(&b, &c.buttons, sizeof b), 0) << c.what;
    }
}

// The broadcast address is the address with every host bit set: 0x0A4D0001 under 0xFFFFFF00 gives
// 0x0A4D00FF, and under a netmask of 0 gives 0xFFFFFFFF.
TEST(StartupRulesTest, BroadcastAddress)
{
    const struct {
        uint32_t address, netmask, broadcast;
    } cases[] = {
        {0x0A4D0001, 0xFFFFFF00, 0x0A4D00FF},
        {0xC0A80105, 0xFFFF0000, 0xC0A8FFFF},
        {0x0A4D0001, 0, 0xFFFFFFFF},
        {0, 0xFFFFFF00, 0xFFFFFFFF},
    };
    // The last case shows that a zero address gives 0xFFFFFFFF whatever the mask, where setting
    // the host bits alone would give 0x000000FF.
    for (const auto& c : cases)
        EXPECT_EQ(startup_broadcast_address(c.address, c.netmask), c.broadcast) << c.address;
}

// A nonzero column gives the line-and-column text, while a column of 0 gives the inconsistent-line
// text with the line number only, in English by default and in German after the switch.
TEST(StartupRulesTest, ProtocolFileTextsInBothLanguages)
{
    LanguageGuard guard;
    EXPECT_EQ(startup_protocol_file_text(7, 12), "Reading qorvel.pro\nError At Line 7, Column 12");
    EXPECT_EQ(startup_protocol_file_text(7, 0), "Reading qorvel.pro\nInconsitent Line (Line = 7)");
    messages_choose_language("Anmelden");
    EXPECT_EQ(startup_protocol_file_text(7, 12),
              "Lesen von qorvel.pro\nFehler in Zeile 7, Spalte 12");
    EXPECT_EQ(startup_protocol_file_text(7, 0),
              "Lesen von qorvel.pro\nInkonsistente Zeile (Nr. = 7)");
}

// Only codes 11 and 12 ask the user again; every other code listed, from -1 up to four-digit
// codes, does not.
TEST(MainErrorRulesTest, TableStatusesAskAgain)
{
    for (int code : {-1, 0, 3, 7, 10, 13, 14, 8777, 8888, 8999, 9999})
        EXPECT_FALSE(main_error_asks_again(code)) << code;
    EXPECT_TRUE(main_error_asks_again(11));
    EXPECT_TRUE(main_error_asks_again(12));
}

TEST(MainErrorRulesTest, EveryDialogOnTablesOrRegistrationCloses)
{
    int count = 0;
    // main_error_closes returns its list and writes the number of entries through the pointer; the
    // list is read only up to that count.
    const Dialog* closes = main_error_closes(&count);
    std::set<Dialog> set(closes, closes + count);
    // A set drops repeats, so equal sizes prove that no dialog is listed twice.
    EXPECT_EQ(set.size(), static_cast<size_t>(count)) << "no dialog twice";
    // Every dialog that works on the tables or needs the registration must be in the list, once.
    for (Dialog d :
         {Dialog::AccountingDialog, Dialog::LineMon2Dialog, Dialog::LineMonDialog,
          Dialog::ConfigDialog, Dialog::RouteDialog, Dialog::FilterDialog, Dialog::RConfigDialog,
          Dialog::Config2Dialog, Dialog::Route2Dialog, Dialog::Filter2Dialog, Dialog::FileDialog,
          Dialog::PWDialog, Dialog::FirmwareDialog, Dialog::SetPWDialog, Dialog::InputPWDialog,
          Dialog::RepeatPWDialog, Dialog::Question2Dialog})
        EXPECT_EQ(set.count(d), 1u) << dialog_name(d);
    // The windows that must stay: the notices the failure itself shows, the
    // overview and help, which need no registration.
    for (Dialog d : {Dialog::ErrorDialog, Dialog::ScanDialog, Dialog::RouterDialog,
                     Dialog::HelpDialog, Dialog::QuestionDialog})
        EXPECT_EQ(set.count(d), 0u) << dialog_name(d);

    // An editor goes before its table, so that nothing is left up above a
    // closed parent.
    auto place = [&](Dialog d) {
        // Gives a dialog's position in the close list, or -1 when it is not there.
        for (int i = 0; i < count; ++i)
            if (closes[i] == d)
                return i;
        return -1;
    };
    // A lower position closes earlier: each editor goes before the table it was opened from, the
    // password input before the password setting, and the password setting before the router
    // settings.
    EXPECT_LT(place(Dialog::Config2Dialog), place(Dialog::ConfigDialog));
    EXPECT_LT(place(Dialog::Route2Dialog), place(Dialog::RouteDialog));
    EXPECT_LT(place(Dialog::Filter2Dialog), place(Dialog::FilterDialog));
    EXPECT_LT(place(Dialog::SetPWDialog), place(Dialog::RConfigDialog));
    EXPECT_LT(place(Dialog::InputPWDialog), place(Dialog::SetPWDialog));
    EXPECT_LT(place(Dialog::LineMon2Dialog), place(Dialog::LineMonDialog));

    // The question keeps the tables: only the line-target table and the
    // router settings close, with the dialogs opened from them that stand
    // beside them under the top-level shell, before them.
    int question_count = 0;
    const Dialog* question = main_error_question_closes(&question_count);
    const std::vector<Dialog> expected = {Dialog::FileDialog, Dialog::Question2Dialog,
                                          Dialog::ConfigDialog, Dialog::RConfigDialog};
    // Compared as vectors, so both the members and their order must match exactly.
    EXPECT_EQ(std::vector<Dialog>(question, question + question_count), expected);
}

// SAVED appends the line naming the save file, FAILED the could-not-be-saved line, and NO_TABLES
// nothing. Code 13 gives the firmware-download text, 8888, 6 and 8 the no-answer text, and 7, 0
// and -1 the protocol-violation text.
TEST(MainErrorRulesTest, MessageNamesTheFileOnlyWhenSaved)
{
    LanguageGuard guard;
    const struct {
        int code;
        EmergencySave save;
        const char* english;
        const char* german;
    } cases[] = {
        {13, EmergencySave::SAVED,
         "Error During Firmwaredownload\nConfiguration Saved To /tmp/save.cfg",
         "Fehler w\xE4hrend des Firmwaredownloads\nKonfiguration in /tmp/save.cfg gesichert"},
        {13, EmergencySave::NO_TABLES, "Error During Firmwaredownload",
         "Fehler w\xE4hrend des Firmwaredownloads"},
        {13, EmergencySave::FAILED,
         "Error During Firmwaredownload\nConfiguration Could Not Be Saved",
         "Fehler w\xE4hrend des Firmwaredownloads\nKonfiguration konnte nicht gesichert werden"},
        // A router that stopped answering broke no rule: it is said so.
        {8888, EmergencySave::SAVED,
         "Router Does Not Answer - Connection Closed\nConfiguration Saved To /tmp/save.cfg",
         "Router antwortet nicht - Verbindung beendet\nKonfiguration in /tmp/save.cfg gesichert"},
        {8888, EmergencySave::NO_TABLES, "Router Does Not Answer - Connection Closed",
         "Router antwortet nicht - Verbindung beendet"},
        {6, EmergencySave::FAILED,
         "Router Does Not Answer - Connection Closed\nConfiguration Could Not Be Saved",
         "Router antwortet nicht - Verbindung beendet\nKonfiguration konnte nicht gesichert werden"},
        {8, EmergencySave::NO_TABLES, "Router Does Not Answer - Connection Closed",
         "Router antwortet nicht - Verbindung beendet"},
        {7, EmergencySave::NO_TABLES, "Protocol Violation - Connection Closed",
         "Protokollfehler - Verbindung beendet"},
        {0, EmergencySave::FAILED,
         "Protocol Violation - Connection Closed\nConfiguration Could Not Be Saved",
         "Protokollfehler - Verbindung beendet\nKonfiguration konnte nicht gesichert werden"},
        {-1, EmergencySave::NO_TABLES, "Protocol Violation - Connection Closed",
         "Protokollfehler - Verbindung beendet"},
        // A change that may have been made is not said to have failed.
        {HIGHSTATE_CHANGE_UNANSWERED, EmergencySave::SAVED,
         "The Router Acknowledged The Change But Never Answered:\n"
         "It May Or May Not Have Taken It - Connection Closed\n"
         "Configuration Saved To /tmp/save.cfg",
         "Der Router hat die \xC4nderung quittiert, aber nie beantwortet:\n"
         "Er hat sie m\xF6glicherweise \xFC"
         "bernommen, m\xF6glicherweise nicht - Verbindung "
         "beendet\nKonfiguration in /tmp/save.cfg gesichert"},
        {HIGHSTATE_PASSWORD_UNANSWERED, EmergencySave::NO_TABLES,
         "The Router Acknowledged The Password Change But Never Answered:\n"
         "It May Or May Not Have Taken It, And The Old Password\n"
         "May No Longer Open The Router - Connection Closed",
         "Der Router hat die Passwort\xE4nderung quittiert, aber nie beantwortet:\n"
         "Er hat sie m\xF6glicherweise \xFC"
         "bernommen, m\xF6glicherweise nicht, und das alte "
         "Passwort\n\xF6"
         "ffnet ihn m\xF6glicherweise nicht mehr - Verbindung beendet"},
    };
    // The language is chosen before each call, so every case checks both texts whatever the
    // previous case left in force.
    for (const auto& c : cases) {
        messages_choose_language(nullptr);
        EXPECT_EQ(main_error_text(c.code, c.save, "/tmp/save.cfg"), c.english) << c.code;
        messages_choose_language("Anmelden");
        EXPECT_EQ(main_error_text(c.code, c.save, "/tmp/save.cfg"), c.german) << c.code;
    }
}

// A failure while the tables were being written: the router may hold only
// part of them, and the message says so before it says where the copy is.
TEST(MainErrorRulesTest, FailureDuringTheWriteSaysTheTablesMayBePartlyWritten)
{
    LanguageGuard guard;
    const struct {
        int code;
        EmergencySave save;
        const char* english;
        const char* german;
    } cases[] = {
        {10, EmergencySave::SAVED,
         "Protocol Violation - Connection Closed\nThe Router's Tables May Be Partly Written\n"
         "Configuration Saved To /tmp/save.cfg",
         "Protokollfehler - Verbindung beendet\nDie Tabellen im Router sind m\xF6glicherweise\n"
         "nur teilweise geschrieben\nKonfiguration in /tmp/save.cfg gesichert"},
        {8888, EmergencySave::FAILED,
         "Router Does Not Answer - Connection Closed\nThe Router's Tables May Be Partly Written\n"
         "Configuration Could Not Be Saved",
         "Router antwortet nicht - Verbindung beendet\nDie Tabellen im Router sind "
         "m\xF6glicherweise\nnur teilweise geschrieben\nKonfiguration konnte nicht gesichert "
         "werden"},
        {13, EmergencySave::SAVED,
         "Error During Firmwaredownload\nThe Router's Tables May Be Partly Written\n"
         "Configuration Saved To /tmp/save.cfg",
         "Fehler w\xE4hrend des Firmwaredownloads\nDie Tabellen im Router sind m\xF6glicherweise\n"
         "nur teilweise geschrieben\nKonfiguration in /tmp/save.cfg gesichert"},
        {0, EmergencySave::NO_TABLES,
         "Protocol Violation - Connection Closed\nThe Router's Tables May Be Partly Written",
         "Protokollfehler - Verbindung beendet\nDie Tabellen im Router sind m\xF6glicherweise\n"
         "nur teilweise geschrieben"},
    };
    // RouterLeft::PARTLY_WRITTEN inserts its line between the failure line and the save line, and
    // it is present even with NO_TABLES, where no save line follows.
    for (const auto& c : cases) {
        messages_choose_language(nullptr);
        EXPECT_EQ(main_error_text(c.code, c.save, "/tmp/save.cfg", RouterLeft::PARTLY_WRITTEN),
                  c.english)
            << c.code;
        messages_choose_language("Anmelden");
        EXPECT_EQ(main_error_text(c.code, c.save, "/tmp/save.cfg", RouterLeft::PARTLY_WRITTEN),
                  c.german)
            << c.code;
    }
}

// A download that failed after the router's reset: the router is without
// configuration, said before where the copy of the configuration is.
TEST(MainErrorRulesTest, DownloadFailedAfterTheResetSaysTheRouterIsWithoutConfiguration)
{
    LanguageGuard guard;
    const struct {
        int code;
        RouterLeft left;
        EmergencySave save;
        const char* english;
        const char* german;
    } cases[] = {
        {8888, RouterLeft::RESET, EmergencySave::SAVED,
         "Router Does Not Answer - Connection Closed\n"
         "The Router Has Been Reset And Is Now Without Configuration\n"
         "Configuration Saved To /tmp/save.cfg",
         "Router antwortet nicht - Verbindung beendet\n"
         "Der Router wurde zur\xFC"
         "ckgesetzt und hat jetzt keine Konfiguration\n"
         "Konfiguration in /tmp/save.cfg gesichert"},
        {13, RouterLeft::RESET, EmergencySave::SAVED,
         "Error During Firmwaredownload\n"
         "The Router Has Been Reset And Is Now Without Configuration\n"
         "Configuration Saved To /tmp/save.cfg",
         "Fehler w\xE4hrend des Firmwaredownloads\n"
         "Der Router wurde zur\xFC"
         "ckgesetzt und hat jetzt keine Konfiguration\n"
         "Konfiguration in /tmp/save.cfg gesichert"},
        {14, RouterLeft::RESET, EmergencySave::FAILED,
         "Protocol Violation - Connection Closed\n"
         "The Router Has Been Reset And Is Now Without Configuration\n"
         "Configuration Could Not Be Saved",
         "Protokollfehler - Verbindung beendet\n"
         "Der Router wurde zur\xFC"
         "ckgesetzt und hat jetzt keine Konfiguration\n"
         "Konfiguration konnte nicht gesichert werden"},
        // The router came back, but with the firmware it had: never a
        // success, and said as what it is.
        {STATUS_FIRMWARE_NOT_TAKEN, RouterLeft::RESET, EmergencySave::SAVED,
         "Error During Firmwaredownload:\nThe Router Came Back With Its Old Firmware;\n"
         "The New Firmware Was Not Loaded\n"
         "The Router Has Been Reset And Is Now Without Configuration\n"
         "Configuration Saved To /tmp/save.cfg",
         "Fehler w\xE4hrend des Firmwaredownloads:\nDer Router meldet sich mit seiner alten "
         "Firmware;\ndie neue Firmware wurde nicht geladen\n"
         "Der Router wurde zur\xFC"
         "ckgesetzt und hat jetzt keine Konfiguration\n"
         "Konfiguration in /tmp/save.cfg gesichert"},
        {STATUS_FIRMWARE_NOT_TAKEN, RouterLeft::AS_BEFORE, EmergencySave::NO_TABLES,
         "Error During Firmwaredownload:\nThe Router Came Back With Its Old Firmware;\n"
         "The New Firmware Was Not Loaded",
         "Fehler w\xE4hrend des Firmwaredownloads:\nDer Router meldet sich mit seiner alten "
         "Firmware;\ndie neue Firmware wurde nicht geladen"},
        // The whole image went to the reset router: what it runs is not
        // known, and that is all that is said of it.
        {13, RouterLeft::NOT_KNOWN, EmergencySave::SAVED,
         "Error During Firmwaredownload\n"
         "The Router Has Been Reset And Sent The Whole New Image;\n"
         "Whether It Runs It Now Is Not Known\n"
         "Configuration Saved To /tmp/save.cfg",
         "Fehler w\xE4hrend des Firmwaredownloads\n"
         "Der Router wurde zur\xFC"
         "ckgesetzt und hat\ndas ganze neue Image erhalten;\n"
         "ob er es jetzt ausf\xFChrt, ist nicht bekannt\n"
         "Konfiguration in /tmp/save.cfg gesichert"},
        {8888, RouterLeft::NOT_KNOWN, EmergencySave::NO_TABLES,
         "Router Does Not Answer - Connection Closed\n"
         "The Router Has Been Reset And Sent The Whole New Image;\n"
         "Whether It Runs It Now Is Not Known",
         "Router antwortet nicht - Verbindung beendet\n"
         "Der Router wurde zur\xFC"
         "ckgesetzt und hat\ndas ganze neue Image erhalten;\n"
         "ob er es jetzt ausf\xFChrt, ist nicht bekannt"},
        {8888, RouterLeft::MAYBE_RESET, EmergencySave::SAVED,
         "Router Does Not Answer - Connection Closed\n"
         "The Router May Have Been Reset And Be Without Configuration\n"
         "Configuration Saved To /tmp/save.cfg",
         "Router antwortet nicht - Verbindung beendet\n"
         "Der Router wurde m\xF6glicherweise zur\xFC"
         "ckgesetzt\nund hat dann keine Konfiguration\n"
         "Konfiguration in /tmp/save.cfg gesichert"},
    };
    // Each RouterLeft value puts its own line after the failure text and before the save line.
    // With STATUS_FIRMWARE_NOT_TAKEN the failure text itself spans three lines, and RESET still
    // adds its line after them. Code 14 gives the protocol-violation text.
    for (const auto& c : cases) {
        messages_choose_language(nullptr);
        EXPECT_EQ(main_error_text(c.code, c.save, "/tmp/save.cfg", c.left), c.english) << c.code;
        messages_choose_language("Anmelden");
        EXPECT_EQ(main_error_text(c.code, c.save, "/tmp/save.cfg", c.left), c.german) << c.code;
    }
}

// After a download the router did not take: what it answered at its
// address, and never that it is without configuration.
TEST(MainErrorRulesTest, DownloadNotTakenSaysWhatTheRouterAnswered)
{
    LanguageGuard guard;
    myutil_set_config(0x0A4D0001, 0xFFFFFF00, 0);  // addresses render dotted
    // Value-initialised, so every field not set below, line_type among them, starts at zero.
    RouterState dss1{};
    dss1.router_ip = 0x0A4D0002;
    // snprintf bounds the copy by the field's size and always ends it with a NUL.
    std::snprintf(dss1.firmware, sizeof dss1.firmware, "%s", "2.10");
    dss1.isdn_mode = 1;
    // leased and odd start as copies of dss1, keeping its address and firmware unless changed, and
    // differ in the fields that select the line description.
    RouterState leased = dss1;
    leased.isdn_mode = 0;
    leased.line_type = 2;
    // The ten characters come out whole in the expected text, so the field must hold all of them
    // and the terminator.
    std::snprintf(leased.firmware, sizeof leased.firmware, "%s",
                  "1234567890");  // the wire's whole field
    RouterState odd = dss1;
    // Mode 7 and line type 9 match no known value, and each shows as "?".
    odd.isdn_mode = 7;
    odd.line_type = 9;
    const struct {
        const RouterState* answer;
        EmergencySave save;
        const char* english;
        const char* german;
    } cases[] = {
        {&dss1, EmergencySave::SAVED,
         "Error During Firmwaredownload:\nThe Router Came Back With Its Old Firmware;\n"
         "The New Firmware Was Not Loaded\n"
         "The Router Answers At 10.77.0.2\nWith Firmware 2.10, DSS1 (international);\n"
         "Whether It Still Holds Its Tables Is Not Known\n"
         "Configuration Saved To /tmp/save.cfg",
         "Fehler w\xE4hrend des Firmwaredownloads:\nDer Router meldet sich mit seiner alten "
         "Firmware;\ndie neue Firmware wurde nicht geladen\n"
         "Der Router antwortet unter 10.77.0.2\nmit Firmware 2.10, DSS1 (international);\n"
         "ob er seine Tabellen noch hat, ist nicht bekannt\n"
         "Konfiguration in /tmp/save.cfg gesichert"},
        {&leased, EmergencySave::NO_TABLES,
         "Error During Firmwaredownload:\nThe Router Came Back With Its Old Firmware;\n"
         "The New Firmware Was Not Loaded\n"
         "The Router Answers At 10.77.0.2\n"
         "With Firmware 1234567890, 1TR6 (national) / Digital FVS01;\n"
         "Whether It Still Holds Its Tables Is Not Known",
         "Fehler w\xE4hrend des Firmwaredownloads:\nDer Router meldet sich mit seiner alten "
         "Firmware;\ndie neue Firmware wurde nicht geladen\n"
         "Der Router antwortet unter 10.77.0.2\n"
         "mit Firmware 1234567890, 1TR6 (national) / Digital FVS01;\n"
         "ob er seine Tabellen noch hat, ist nicht bekannt"},
        {&odd, EmergencySave::FAILED,
         "Error During Firmwaredownload:\nThe Router Came Back With Its Old Firmware;\n"
         "The New Firmware Was Not Loaded\n"
         "The Router Answers At 10.77.0.2\nWith Firmware 2.10, ? / ?;\n"
         "Whether It Still Holds Its Tables Is Not Known\n"
         "Configuration Could Not Be Saved",
         "Fehler w\xE4hrend des Firmwaredownloads:\nDer Router meldet sich mit seiner alten "
         "Firmware;\ndie neue Firmware wurde nicht geladen\n"
         "Der Router antwortet unter 10.77.0.2\nmit Firmware 2.10, ? / ?;\n"
         "ob er seine Tabellen noch hat, ist nicht bekannt\n"
         "Konfiguration konnte nicht gesichert werden"},
    };
    // Mode 1 alone gives the DSS1 text, and mode 0 with line type 2 gives the 1TR6 text followed,
    // after a slash, by the line type's name.
    for (const auto& c : cases) {
        messages_choose_language(nullptr);
        const std::string english = main_error_text(
            STATUS_FIRMWARE_NOT_TAKEN, c.save, "/tmp/save.cfg", RouterLeft::AS_BEFORE, c.answer);
        EXPECT_EQ(english, c.english);
        // Beyond the exact text, the without-configuration phrase must be absent, since the router
        // answered at its address after the restart.
        EXPECT_EQ(english.find("Without Configuration"), std::string::npos);
        messages_choose_language("Anmelden");
        const std::string german = main_error_text(
            STATUS_FIRMWARE_NOT_TAKEN, c.save, "/tmp/save.cfg", RouterLeft::AS_BEFORE, c.answer);
        EXPECT_EQ(german, c.german);
        EXPECT_EQ(german.find("keine Konfiguration"), std::string::npos);
    }
}

// What a failure leaves in the router, by how far the download had come.
TEST(DownloadMarkTest, FailureAfterTheResetLeavesTheRouterWithoutConfiguration)
{
    // Steps scripted into the download marks: STARTED marks the reset, IMAGE and ALL report image
    // progress, and OVER ends the download.
    enum Step { NONE, STARTED, IMAGE, ALL, OVER };
    const struct {
        std::vector<Step> steps;
        int code;
        RouterLeft left;
    } cases[] = {
        {{}, 8888, RouterLeft::AS_BEFORE},
        {{STARTED}, 8888, RouterLeft::MAYBE_RESET},  // the reset's own send got no answer
        {{STARTED}, 7, RouterLeft::MAYBE_RESET},
        {{STARTED}, 14, RouterLeft::RESET},  // reset, and not back
        {{STARTED}, 13, RouterLeft::RESET},  // back unconfigured, then no image taken
        {{STARTED, IMAGE}, 8888, RouterLeft::RESET},
        {{STARTED, IMAGE}, 13, RouterLeft::RESET},
        // The whole image went out: the router may run it, or not.
        {{STARTED, IMAGE, ALL}, 13, RouterLeft::NOT_KNOWN},
        {{STARTED, IMAGE, ALL}, 8888, RouterLeft::NOT_KNOWN},
        {{STARTED, ALL}, 13, RouterLeft::NOT_KNOWN},  // an image of one chunk
        // The router answered at its address after the restart: it is not
        // without configuration, whatever became of its tables; what it
        // answered is said with the failure.
        {{STARTED}, STATUS_FIRMWARE_NOT_TAKEN, RouterLeft::AS_BEFORE},
        {{STARTED, IMAGE}, STATUS_FIRMWARE_NOT_TAKEN, RouterLeft::AS_BEFORE},
        {{}, STATUS_FIRMWARE_NOT_TAKEN, RouterLeft::AS_BEFORE},
        {{STARTED, IMAGE, ALL}, STATUS_FIRMWARE_NOT_TAKEN, RouterLeft::AS_BEFORE},
        {{IMAGE}, 8888, RouterLeft::AS_BEFORE},  // an image without a reset before it
        {{IMAGE, ALL}, 13, RouterLeft::AS_BEFORE},
        {{STARTED, IMAGE, OVER}, 8888, RouterLeft::AS_BEFORE},
        {{STARTED, IMAGE, ALL, OVER}, 8888, RouterLeft::AS_BEFORE},
    };
    for (const auto& c : cases) {
        // Clears whatever the previous case left, so each case starts with no download under way.
        download_over();
        for (Step s : c.steps) {
            // IMAGE reports 38 and ALL reports 100; only the cases that include ALL come out
            // NOT_KNOWN, so 100 is the value that counts as the whole image having gone out.
            if (s == STARTED)
                download_reset_started();
            else if (s == IMAGE)
                download_image_sent(38);
            else if (s == ALL)
                download_image_sent(100);
            else if (s == OVER)
                download_over();
        }
        // As the cases trace it: no reset, or a reset followed by download_over, leaves AS_BEFORE;
        // a reset with nothing sent gives MAYBE_RESET for 8888 and 7 but RESET for 13 and 14; a
        // reset with part of the image sent gives RESET; the whole image gives NOT_KNOWN;
        // STATUS_FIRMWARE_NOT_TAKEN gives AS_BEFORE at every step.
        EXPECT_EQ(download_failure_left(c.code), c.left)
            << c.code << " after " << c.steps.size() << " steps";
        // A second call returns AS_BEFORE, so reading the result also clears the mark.
        EXPECT_EQ(download_failure_left(c.code), RouterLeft::AS_BEFORE) << "the mark is cleared";
    }
}

}  // namespace
