// The completion callbacks: what they keep, what they tell, which flag rises.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <vector>
#include <string>

#include "callbacks.h"
#include "router_select.h"
#include "router_table.h"
#include "capture.h"
#include "globals.h"
#include "myutil.h"
#include "router_actions.h"

namespace {

// Checks the completion callbacks that the router dialogue calls with scan answers, router state
// answers, open replies, progress, download, line monitor, accounting and save-config results, and
// the globals each one leaves behind. SetUp resets every global before each test. Every scan
// answer goes through ASCIIScanNetCB, which fills the router table (ASCIIRouterIPs,
// ASCIIRouterHWs, ASCIIRouterExc, ASCIINbR). ASCIIRouterOverViewCB, ASCIISharingAddress and
// ASCIIRoutersAt read that table, so the state tests feed scan answers first. Each answer raises
// ASCIIRouterOVF to 1, and an answer with a nonzero status sets it to -1 to mark the end.
// Capture(2) collects what is written to standard error.
class Callbacks : public ::testing::Test {
protected:
    void SetUp() override { ASCIIResetGlobals(); }
};

// Builds a scan answer whose first five hardware bytes are fixed, so answers differ only in
// last_hw. Value-initialising with {} leaves status at 0, so the callback takes it as a real
// answer and not the end. holder_ip stays 0 unless holder is given.
ScanAnswer scan(uint32_t address, uint8_t last_hw, uint32_t holder = 0)
{
    ScanAnswer a{};
    a.router_ip = address;
    const uint8_t hw[6] = {0x00, 0xa0, 0xf9, 0x12, 0x34, last_hw};
    std::memcpy(a.hw, hw, 6);
    a.holder_ip = holder;
    return a;
}

// Traces five answers. The second repeats the first (same address, same hardware) and is dropped.
// The third and fourth both have address 0; only the first of them (last byte 7, holder ...09) is
// kept. The fifth is new. That leaves three entries: [0] at ...02, [1] at 0, [2] at ...03 with
// holder ...01.
TEST_F(Callbacks, ScanKeepsEachAddressOnceAndOnlyTheFirstUnconfigured)
{
    ScanAnswer answers[] = {scan(0x0A4D0002, 1), scan(0x0A4D0002, 1), scan(0, 7, 0x0A4D0009),
                            scan(0, 8), scan(0x0A4D0003, 3, 0x0A4D0001)};
    for (ScanAnswer& a : answers) {
        // Cleared before each call, so the expectation proves that this answer, kept or dropped,
        // raised the flag.
        ASCIIRouterOVF = 0;
        ASCIIScanNetCB(&a);
        EXPECT_EQ(ASCIIRouterOVF, 1);
    }
    ASSERT_EQ(ASCIINbR, 3);
    EXPECT_EQ(ASCIIRouterIPs[0], 0x0A4D0002u);
    EXPECT_EQ(ASCIIRouterIPs[1], 0u);
    EXPECT_EQ(ASCIIRouterHWs[1][5], 7) << "the first unconfigured router stays";
    EXPECT_EQ(ASCIIRouterHWs[1][6], 0);
    EXPECT_EQ(ASCIIRouterExc[1], 0x0A4D0009u);
    EXPECT_EQ(ASCIIRouterExc[2], 0x0A4D0001u);

    // A nonzero status ends the scan: the flag drops to -1 and no entry is added.
    ScanAnswer end{};
    end.status = 1;
    ASCIIScanNetCB(&end);
    EXPECT_EQ(ASCIIRouterOVF, -1);
    EXPECT_EQ(ASCIINbR, 3);
}

// A second router at an address already listed is kept, so the list shows
// both; each of them is found sharing it, and repeated answers add nothing.
TEST_F(Callbacks, ScanKeepsTwoRoutersAtOneAddress)
{
    // The third and fourth answers repeat the first two byte for byte. Two entries remain at ...02
    // (last hardware bytes 1 and 2) and one at ...03, three in all.
    ScanAnswer answers[] = {scan(0x0A4D0002, 1), scan(0x0A4D0002, 2), scan(0x0A4D0002, 1),
                            scan(0x0A4D0002, 2), scan(0x0A4D0003, 3)};
    for (ScanAnswer& a : answers)
        ASCIIScanNetCB(&a);
    ASSERT_EQ(ASCIINbR, 3);
    EXPECT_EQ(ASCIIRouterHWs[1][5], 2);
    // The list holds the indexes of every entry at the same address, the asked one included. An
    // entry alone at its address gives an empty list, not a list of itself.
    EXPECT_EQ(ASCIISharingAddress(0), (std::vector<int>{0, 1}));
    EXPECT_EQ(ASCIISharingAddress(1), (std::vector<int>{0, 1}));
    EXPECT_TRUE(ASCIISharingAddress(2).empty());
    // The mark is what a shared router's line gets appended. An entry that shares with nobody gets
    // the empty text.
    EXPECT_EQ(ASCIISharedMark(0), "  <- same address");
    EXPECT_EQ(ASCIISharedMark(2), "");
}

// Fills the table to ASCII_MAX_ROUTERS entries whose addresses all differ from the answer's. The
// new scan answer is not added, yet it still raises the flag. A state answer from an address that
// is not listed adds no entry either, but it is still copied for display.
TEST_F(Callbacks, FullRouterTableTakesNoMore)
{
    for (int i = 0; i < ASCII_MAX_ROUTERS; ++i)
        ASCIIRouterIPs[i] = 0x0B000000u + uint32_t(i);
    ASCIINbR = ASCII_MAX_ROUTERS;
    ScanAnswer a = scan(0x0A4D0002, 1);
    ASCIIScanNetCB(&a);
    EXPECT_EQ(ASCIINbR, ASCII_MAX_ROUTERS);
    EXPECT_EQ(ASCIIRouterOVF, 1);
    RouterState s{};
    s.router_ip = 0x0A4D0005;
    ASCIIRouterOverViewCB(&s);
    EXPECT_EQ(ASCIINbR, ASCII_MAX_ROUTERS);
    EXPECT_TRUE(ASCIIROVData.has_value()) << "still shown";
}

// After the reset the table is empty. The first state answer from an address is shown; the
// identical second one is not. Both raise the flag.
TEST_F(Callbacks, RouterStateOfARouterSeenBeforeIsNotShownAgain)
{
    RouterState s{};
    s.router_ip = 0x0A4D0002;
    s.ch1_state = 3;
    ASCIIRouterOverViewCB(&s);
    ASSERT_TRUE(ASCIIROVData.has_value());
    EXPECT_EQ(ASCIIROVData->ch1_state, 3);
    EXPECT_EQ(ASCIIRouterOVF, 1);
    ASCIIRouterOVF = 0;
    ASCIIRouterOverViewCB(&s);
    // No reset happens between the two calls, so the callback itself empties ASCIIROVData when it
    // does not show an answer.
    EXPECT_FALSE(ASCIIROVData.has_value());
    EXPECT_EQ(ASCIIRouterOVF, 1);
    RouterState end{};
    end.status = 1;
    ASCIIRouterOverViewCB(&end);
    EXPECT_EQ(ASCIIRouterOVF, -1);
}

// Routers that answered the scan at one address are told apart by their
// state answers: each different answer from there is shown, up to as many
// as answered the scan; a repeat, or a changed answer from an address only
// one router answered at, is not.
TEST_F(Callbacks, StateAnswersFromASharedAddressAreShownOncePerRouter)
{
    // Table after the scan: two routers at ...02 (hardware 1 and 2) and one at ...03.
    ScanAnswer answers[] = {scan(0x0A4D0002, 1), scan(0x0A4D0002, 2), scan(0x0A4D0003, 3)};
    for (ScanAnswer& a : answers)
        ASCIIScanNetCB(&a);
    auto state = [](uint32_t address, int ch1) {
        RouterState s{};
        s.router_ip = address;
        s.ch1_state = ch1;
        return s;
    };
    // Trace of the steps. At ...02: state 0 is shown; its repeat is not; state 3 is shown, which
    // makes two distinct answers, the number of scanned routers there; state 1 is refused because
    // that count is used up. At ...03 (one router): 0 is shown and the changed 3 is not. At ...04
    // (never scanned): 0 is shown and its repeat is not.
    const struct {
        RouterState answer;
        bool shown;
    } steps[] = {
        {state(0x0A4D0002, 0), true},  {state(0x0A4D0002, 0), false}, {state(0x0A4D0002, 3), true},
        {state(0x0A4D0002, 1), false}, {state(0x0A4D0003, 0), true},  {state(0x0A4D0003, 3), false},
        {state(0x0A4D0004, 0), true},  {state(0x0A4D0004, 0), false},
    };
    int i = 0;
    for (auto step : steps) {
        SCOPED_TRACE(i++);
        // Emptied before each call, so has_value reflects only this answer.
        ASCIIROVData.reset();
        ASCIIRouterOverViewCB(&step.answer);
        EXPECT_EQ(ASCIIROVData.has_value(), step.shown);
        EXPECT_EQ(ASCIIRouterOVF, 1);
    }
    // ASCIIRoutersAt counts scan entries at an address; an address never scanned gives 0.
    EXPECT_EQ(ASCIIRoutersAt(0x0A4D0002), 2);
    EXPECT_EQ(ASCIIRoutersAt(0x0A4D0004), 0);
}

// An accepted reply is copied into the globals: text becomes the net mask, phone the router phone
// number, and the counts go to lines, routes and filters. isdn_mode 1 maps to "DSS1
// (international)". FinishedOpen and CloseRouter become 1, the name set beforehand is kept, and no
// exit is asked.
TEST_F(Callbacks, AcceptedOpenKeepsTheRoutersValues)
{
    OpenReply r{};
    r.kind = OPEN_ACCEPTED;
    myutil_copy_text(r.text, "255.255.255.0");
    myutil_copy_text(r.phone, "0301234");
    r.isdn_mode = 1;
    myutil_copy_text(r.firmware, "2.0");
    r.n_lines = 3;
    r.n_routes = 2;
    r.n_filters = 1;
    r.line_type = 2;
    ASCIIRouterName = "r1";
    ASCIIOpenRouterCB(&r);
    EXPECT_EQ(ASCIIFinishedOpen, 1);
    EXPECT_EQ(ASCIICloseRouter, 1);
    EXPECT_EQ(ASCIINetzMaske, "255.255.255.0");
    EXPECT_EQ(ASCIIRTN, "0301234");
    EXPECT_EQ(ASCIIFirmWare, "2.0");
    EXPECT_STREQ(ASCIIOpMode, "DSS1 (international)");
    EXPECT_EQ(ASCIINbLines, 3);
    EXPECT_EQ(ASCIINbRoutes, 2);
    EXPECT_EQ(ASCIINbFilter, 1);
    EXPECT_EQ(ASCIIHardConn, 2);
    EXPECT_EQ(ASCIIRouterName, "r1");
    EXPECT_EQ(ASCIIExit, 0);

    // A mode outside the known values (4 here) gives the text "unbekannt".
    r.isdn_mode = 4;
    ASCIIOpenRouterCB(&r);
    EXPECT_STREQ(ASCIIOpMode, "unbekannt");
}

// FinishedOpen 2 means the open now waits for a password. seed and seq are kept as ASCIIPasswdKey
// and ASCIISeqNb for the answer, and the notice goes to standard error.
TEST_F(Callbacks, PasswordWantedKeepsTheChallenge)
{
    OpenReply r{};
    r.kind = OPEN_PASSWORD;
    r.seed = 0xBEEF;
    r.seq = 17;
    Capture err(2);
    ASCIIOpenRouterCB(&r);
    EXPECT_EQ(err.text(), "This Router requires a password\n");
    EXPECT_EQ(ASCIIFinishedOpen, 2);
    EXPECT_EQ(ASCIIPasswdKey, 0xBEEF);
    EXPECT_EQ(ASCIISeqNb, 17);
    EXPECT_EQ(ASCIIPasswdReq, 1);
    EXPECT_EQ(ASCIIExit, 0);
}

// reason is copied into the reply, holder into its text field, german picks the language, and text
// is the exact standard-error output expected.
struct RefusalCase {
    int reason;
    const char* holder;
    bool german;
    const char* text;
};

// Names each case in test output, for example reason4EnglishWithHolder; an empty holder adds
// nothing to the name.
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << "reason" << c.reason << (c.german ? "German" : "English")
        << (c.holder[0] ? "WithHolder" : "");
}

class Refusal : public Callbacks, public ::testing::WithParamInterface<RefusalCase> {};

// Every refusal, whatever its reason, sets FinishedOpen to -1 and asks for exit with status 1.
TEST_P(Refusal, TellsTheReasonAndFails)
{
    OpenReply r{};
    r.kind = OPEN_REFUSED;
    r.reason = static_cast<uint16_t>(GetParam().reason);
    myutil_copy_text(r.text, GetParam().holder);
    English = GetParam().german ? 0 : 1;
    Capture err(2);
    ASCIIOpenRouterCB(&r);
    EXPECT_EQ(err.text(), GetParam().text);
    EXPECT_EQ(ASCIIFinishedOpen, -1);
    EXPECT_EQ(ASCIIExit, 1);
    EXPECT_EQ(ASCIIExitStatus, 1);
}

// Reason 3 is a wrong password, 4 means another station holds the router (its text is inserted; an
// empty one leaves a blank before the line end), 5 a host that is not allowed, 6 no response. Any
// other value, such as 1 or 99, gets the general error.
INSTANTIATE_TEST_SUITE_P(
    Reasons, Refusal,
    ::testing::Values(
        RefusalCase{3, "", false, "Wrong password. Cannot open this router\n"},
        RefusalCase{3, "", true, "ungueltiges Passwort  Router kann nicht geoeffnet werden\n"},
        RefusalCase{4, "10.77.0.9", false, "Router is already connected to station 10.77.0.9\n"},
        RefusalCase{4, "", false, "Router is already connected to station \n"},
        RefusalCase{4, "ws7", true,
                    "es besteht schon eine Verbindung zu einem anderen Rechner (ws7)\n"},
        RefusalCase{5, "", false, "This host is not allowed to open router\n"},
        RefusalCase{6, "", true, "Router meldet sich nicht\n"},
        RefusalCase{6, "", false, "Router does not respond\n"},
        RefusalCase{1, "", false, "Error: cannot open router\n"},
        RefusalCase{99, "", true, "Fehler beim Oeffnen des Routers\n"}));

// Each percentage starts with a carriage return and is right-aligned three wide (37 becomes "
// 37"), so it overwrites the line. 100 ends the line and starts a waiting notice that has no line
// end.
TEST_F(Callbacks, ProgressRewritesItsLineAndAnnouncesTheWait)
{
    Capture err(2);
    ASCIIGetPCB(37);
    ASCIIGetPCB(100);
    EXPECT_EQ(err.text(), "\r 37 %\r100 %\nWaiting for router to respond");
}

// The progress line is still open at 40 %, so the download callback ends it first and then prints
// the German done text. It clears the in-progress flag and raises the done flag.
TEST_F(Callbacks, DownloadDoneEndsTheEmergencyWindow)
{
    ASCIIDLInP = 1;
    ASCIIDoDownLoadF = 0;
    English = 0;
    Capture err(2);
    // The percentages' line gets its line end first.
    ASCIIGetPCB(40);
    ASCIIDLCB(nullptr);
    EXPECT_EQ(err.text(), "\r 40 %\nFertig\n");
    EXPECT_EQ(ASCIIDLInP, 0);
    EXPECT_EQ(ASCIIDoDownLoadF, 1);
}

// The line monitor data is copied into ASCIILMData. The accounting callback keeps the very pointer
// it gets, checked by pointer equality against a pointer cast from unrelated data. The save-config
// result 4 still raises its flag.
TEST_F(Callbacks, LineMonitorAndAccountingRaiseTheirFlags)
{
    LineMonitorData d{};
    d.channel[1].state = 3;
    ASCIILineMonitorCB(&d);
    EXPECT_EQ(ASCIILineMonitorF, 1);
    ASSERT_TRUE(ASCIILMData.has_value());
    EXPECT_EQ(ASCIILMData->channel[1].state, 3);
    ListObject* marker = reinterpret_cast<ListObject*>(&d);
    ASCIIAccountingCB(marker);
    EXPECT_EQ(ASCIIAccCBF, 1);
    EXPECT_EQ(ASCIIAccData, marker);
    ASCIISaveConfCB(4);
    EXPECT_EQ(ASCIISaveConfigF, 1);
}

}  // namespace
