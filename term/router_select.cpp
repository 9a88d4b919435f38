/*
 * Lets the user choose a router found by a scan and starts its opening. ASCIIRouterListStep runs
 * once per scan, printing the list and marking the selection pending. ASCIISelectionStep then
 * shows the prompt on one pass and reads the choice on a later one. It copies the chosen entry
 * into the globals and opens it, refuses it, or waits for a firmware download. ASCIIOpeningStep
 * follows the open through ASCIIFinishedOpen: first the password, then the start of the table
 * read. The two flags tie the first two steps together, and ASCIIResetSelection clears them.
 */
#include "router_select.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "callbacks.h"
#include "globals.h"
#include "highstate.h"
#include "notices.h"
#include "myutil.h"
#include "printable.h"
#include "progress.h"
#include "reports.h"
#include "router_table.h"
#include "screen_line.h"
#include "startup.h"
#include "terminal.h"
#include "texts.h"

namespace {

// Set by the list step and cleared once a choice is taken or the run fails; while false,
// ASCIISelectionStep does nothing.
bool selection_pending = false;
// Lets the selection step show the prompt on a pass of its own, so a line from that same pass is
// never read as a choice.
bool prompt_shown = false;

// The number that a line's leading decimal digits give; 0 for a line that
// does not start with a digit or whose number exceeds `limit` (so it can
// never overflow).
int leading_number(const char* line, int limit)
{
    long value = 0;
    const char* p = line;
    if (*p < '0' || *p > '9')
        return 0;
    // Each digit is checked against the limit as it is added. With limit 3, "12" stops at 12 and
    // gives 0, while "2x" gives 2.
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit)
            return 0;
    }
    return static_cast<int>(value);
}

void report_not_configured(const char* name)
{
    std::fprintf(stderr,
                 ASCIIMsg("Error: router %s has not been configured\n",
                          "Fehler: %s ist kein Konfigurierter Router\n"),
                 ASCIIPrintable(name).c_str());
    ASCIIFail();
}

std::string hw_text(int i)
{
    const uint8_t* hw = ASCIIRouterHWs[i];
    // Six two-digit hex bytes and five dashes make 17 characters, plus the terminator.
    char text[3 * 6];
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", hw[0], hw[1], hw[2], hw[3],
                  hw[4], hw[5]);
    return text;
}

// Whatever is sent to an address several routers answer at may reach any
// of them: the user must give one another address first.
void report_shared_address(const std::vector<int>& entries, const char* name)
{
    // In the order of their addresses, whichever answered first.
    std::vector<std::string> hw_texts;
    for (int entry : entries)
        hw_texts.push_back(hw_text(entry));
    std::sort(hw_texts.begin(), hw_texts.end());
    std::string routers;
    for (size_t k = 0; k < hw_texts.size(); ++k) {
        if (k > 0)
            routers += k + 1 == hw_texts.size() ? ASCIIMsg(" and ", " und ") : ", ";
        routers += hw_texts[k];
    }
    std::fprintf(stderr,
                 ASCIIMsg("Error: routers %s answer at the same address %s: give one of them "
                          "another address first\n",
                          "Fehler: die Router %s antworten unter derselben Adresse %s: bitte "
                          "zuerst einem von ihnen eine andere Adresse geben\n"),
                 routers.c_str(), ASCIIPrintable(name).c_str());
    ASCIIFail();
}

bool firmware_available()
{
    // True when either firmware list has a non-empty first entry.
    return (!ASCIIFWS0.empty() && !ASCIIFWS0.front().empty()) ||
           (!ASCIIFWS1.empty() && !ASCIIFWS1.front().empty());
}

}  // namespace

void ASCIIResetSelection()
{
    selection_pending = false;
    prompt_shown = false;
}

void ASCIIOpenRouter(const char* name, uint32_t address, const uint8_t* hw)
{
    // When its own address or netmask is 0, ASCIIBroadcastAddress gives 0xFFFFFFFF, which the
    // check also refuses.
    uint32_t broadcast = ASCIIBroadcastAddress(myutil_get_my_ip(), myutil_get_my_netmask());
    // No router answers an open sent to a broadcast address from that
    // address, so the open would only fail much later.
    if (address == 0 || address == broadcast || address == 0xFFFFFFFFu) {
        report_not_configured(name);
        return;
    }
    ASCIIRouterConfig = 1;
    highstate_open_listed_router(ASCIIOpenRouterCB, address, hw);
}

int ASCIIRouterListStep()
{
    // Acts only after a scan has ended and left ASCIIRouterOVF at -1, and never for the ROV
    // program.
    if (ASCIIRouterOVF != -1 || ASCIIProgram == ASCII_OP_ROV)
        return 0;
    // Setting it to 0 keeps the list from being printed again on the next pass.
    ASCIIRouterOVF = 0;
    ASCIIRCRouterList();
    selection_pending = true;
    prompt_shown = false;
    return 1;
}

int ASCIISelectionStep(const char* line)
{
    if (!selection_pending)
        return 0;
    // With no routers, or no terminal to read the choice from, the run ends here.
    if (!prompt_shown) {
        if (ASCIINbR == 0) {
            std::fputs(ASCIIMsg("Can not find any router. Exit program.\n",
                                "Kein Router gefunden. Programm beendet.\n"),
                       stderr);
            selection_pending = false;
            ASCIIFail();
            return 1;
        }
        if (ASCIITerminalFd() < 0) {
            ASCIIReportNoTerminal();
            selection_pending = false;
            ASCIIFail();
            return 1;
        }
        char text[80];
        std::snprintf(text, sizeof text,
                      ASCIIMsg("\nSelect router ( 1 - %d ) --> ",
                               "\neinen Router auswaehlen ( 1 - %d ) --> "),
                      ASCIINbR);
        ASCIIPrompt(text);
        prompt_shown = true;
        return 1;
    }
    // With no line typed, the prompt keeps standing.
    if (line == nullptr)
        return 0;
    // Any line other than a number from 1 to ASCIINbR is ignored and the selection stays pending.
    // With three routers, "2" picks entry 1, while "0" or "4" do nothing.
    int n = leading_number(line, ASCIINbR);
    if (n < 1)
        return 0;

    int i = n - 1;
    std::memcpy(ASCIIRouterHW, ASCIIRouterHWs[i], ASCII_HW_SLOT);
    // Any nonzero holder address counts as exclusive use.
    ASCIIExclusiv = ASCIIRouterExc[i] != 0 ? 1 : 0;
    char name[HOST_LEN + 1];
    myutil_get_host_name(ASCIIRouterIPs[i], name);
    ASCIIRouterName = name;
    // Cleared before the branches, so a refusal below still ends the selection.
    selection_pending = false;
    prompt_shown = false;

    // A shared address is checked first, so nothing is opened at an address that several routers
    // answer.
    const std::vector<int> sharing = ASCIISharingAddress(i);
    if (!sharing.empty()) {
        report_shared_address(sharing, name);
    } else if (ASCIIRouterIPs[i] != 0) {
        ASCIIOpenRouter(name, ASCIIRouterIPs[i], ASCIIRouterHWs[i]);
    } else if (ASCIIProgram == ASCII_OP_ROUTERCONFIG) {
        ASCIIWaitState = 1;
        ASCIIRouterConfig = 0;
        if (!firmware_available()) {
            std::fputs(
                ASCIIMsg("No firmware available for DOWNLOAD.\n", "keine Firmware zum DOWNLOAD.\n"),
                stderr);
            ASCIIFail();
        }
    } else {
        // Only a firmware download can configure it, and only routerconfig
        // does that.
        report_not_configured(name);
    }
    return 1;
}

int ASCIIOpeningStep(const char* line)
{
    switch (ASCIIFinishedOpen) {
    case 2:
        if (ASCIITerminalFd() < 0) {
            ASCIIReportNoTerminal();
            ASCIIFinishedOpen = -1;
            ASCIIFail();
            return 1;
        }
        // Gets the line even when it is null; the step counts as moved on only when a line came.
        ASCIIPassWDToOpen(line);
        return line != nullptr ? 1 : 0;
    case 1:
        // Reset first, so this branch runs once per open.
        ASCIIFinishedOpen = 0;
        if ((ASCIIProgram == ASCII_OP_ACCOUNTING || ASCIIProgram == ASCII_OP_LINEMONITOR) &&
            ASCIINbLines == 0) {
            std::fputs(ASCIIMsg("Error: no line targets for this router\n",
                                "Fehler: keine Verbindungsziele fuer diesen Router\n"),
                       stderr);
            ASCIIFail();
            return 1;
        }
        ASCIIBeginWork(ASCIIWork::READING_TABLES);
        // linetarget loads with ASCIIInterfLoadCB and every other program with
        // ASCIIAccInterfLoadCB.
        interface_load_config(
            ASCIINbLines, ASCIINbRoutes, ASCIINbFilter,
            ASCIIProgram == ASCII_OP_LINETARGET ? ASCIIInterfLoadCB : ASCIIAccInterfLoadCB);
        return 1;
    default:
        return 0;
    }
}
