#include "run_end.h"

#include <cstdio>
#include <cstdlib>

#include "firmware_download.h"
#include "globals.h"
#include "highstate.h"
#include "notices.h"
#include "printable.h"
#include "reports.h"
#include "router_actions.h"
#include "screen_line.h"
#include "signals.h"
#include "terminal.h"
#include "texts.h"

namespace {

bool question_open = false;  // the break-off question waits for its answer
bool monitor_running = false;
int line_asks = 0;         // asks to end by "quit" or the end of the input
bool input_ended = false;  // the end of the input has been counted
bool wait_told = false;    // the user has been told that the end waits

void ask_break_off()
{
    ASCIIEndProgressLine();
    ASCIIHoldProgress(true);
    question_open = true;
    ASCIIPrompt(ASCIIMsg("The router is still being written. Break off anyway (y/n) --> ",
                         "Der Router wird noch beschrieben. Trotzdem abbrechen (j/n) --> "));
}

void close_question()
{
    question_open = false;
    ASCIIHoldProgress(false);
}

bool is_yes(const std::string& line)
{
    return line == ASCIIMsg("y", "j");
}

}  // namespace

void ASCIIReportUnfinishedWrite(int code)
{
    switch (ASCIIWriteUnderWay()) {
    case ASCIIWriteState::TABLES:
        ASCIISavePartlyWritten();
        return;
    case ASCIIWriteState::CONFIGURATION:
        // What the router holds is said as far as it was seen: as it
        // answered after its restart, unknown once it had the whole image.
        if (code == STATUS_FIRMWARE_NOT_TAKEN && ASCIIReportDownloadAnswer()) {
            ASCIISaveEmergencyCopy();
            return;
        }
        if (ASCIIDownloadOutcomeUnknown(code)) {
            std::fputs(ASCIIText(ASCII_T_DOWNLOAD_OUTCOME_UNKNOWN), stderr);
            ASCIISaveEmergencyCopy();
            return;
        }
        std::fputs(ASCIIDownloadLeftRouterReset(code)
                       ? ASCIIText(ASCII_T_RESET_WITHOUT_CONFIGURATION)
                       : ASCIIMsg("The router may be left without configuration\n",
                                  "Der Router ist moeglicherweise ohne Konfiguration\n"),
                   stderr);
        ASCIISaveEmergencyCopy();
        return;
    case ASCIIWriteState::SETTINGS:
        ASCIIReportSettingsChanges(code);
        ASCIISaveEmergencyCopy();
        return;
    default:
        // The dialogue's actions put the tables read at risk until they end.
        if (ASCIIDLInP == 1)
            ASCIISaveEmergencyCopy();
        return;
    }
}

void ASCIIReportTakenAtEnd(int sig)
{
    if (sig == 0 || ASCIIDLInP != 1 || ASCIIDoDownLoad == 1 ||
        ASCIIWriteUnderWay() != ASCIIWriteState::NONE)
        return;
    ASCIIReportSettingsChanges(0);
}

int ASCIIOfferToBreakOff(const std::string& line)
{
    if (ASCIIWriteUnderWay() == ASCIIWriteState::NONE) {
        // The write ended while the question waited: the run ends as it
        // would have, and the answer means nothing any more.
        if (question_open) {
            close_question();
            return 1;
        }
        return 0;
    }
    if (!question_open) {
        if (line != "quit")
            return 0;
        ask_break_off();
        return 1;
    }
    if (is_yes(line) || line == "quit") {
        close_question();
        ASCIIBreakOff(0);
    } else if (line == "n") {
        close_question();
    } else {
        ask_break_off();
    }
    return 1;
}

int ASCIIBreakOffAsked()
{
    return question_open ? 1 : 0;
}

void ASCIIRetireBreakOffQuestion()
{
    if (!question_open || ASCIIWriteUnderWay() != ASCIIWriteState::NONE)
        return;
    close_question();
    std::fputs(ASCIIText(ASCII_T_WRITE_ENDED_FIRST), stderr);
}

void ASCIIBreakOff(int sig)
{
    ASCIIWriteState state = ASCIIWriteUnderWay();
    ASCIITellRouterTheEnd();
    ASCIIEndProgressLine();
    ASCIILeaveHiddenInput();
    if (question_open)
        close_question();
    ASCIIExit = 1;
    if (state == ASCIIWriteState::NONE)
        return;
    if (sig != 0)
        std::fprintf(stderr, ASCIIMsg("Interrupted by %s\n", "Unterbrochen durch %s\n"),
                     ASCIISignalName(sig));
    ASCIIReportUnfinishedWrite(0);
    std::fputs(ASCIIMsg("Abort...\n", "Programm wird abgebrochen...\n"), stderr);
    // Broken off: nothing is under way any more, and nothing at the end of
    // the run reports it a second time.
    ASCIISetTablesWriteUnfinished(0);
    ASCIIDLInP = 0;
    ASCIIExitStatus = 1;
}

int ASCIIEndWaits()
{
    int asks = line_asks + ASCIIEndingSignals();
    // A terminal that goes away sends SIGHUP and ends the input: one ask.
    if (input_ended && ASCIIHungUp())
        --asks;
    if (asks != 1)
        return 0;
    const LineTarget* awaited = ASCIIResetAwaited();
    if (awaited == nullptr)
        return 0;
    if (!wait_told) {
        wait_told = true;
        std::fprintf(stderr, ASCIIText(ASCII_T_END_WAITS_FOR_RESET),
                     ASCIIPrintable(awaited->host).c_str(), ASCIIPrintable(awaited->phone).c_str());
        std::fflush(stderr);
    }
    return 1;
}

void ASCIIAskEnd(bool end_of_input)
{
    if (end_of_input) {
        if (input_ended)
            return;
        input_ended = true;
        // The terminal has nothing more to give: a wait of the loop must
        // not wake for it on every pass.
        ASCIIUseTerminal(-1);
    }
    ++line_asks;
    if (!ASCIIEndWaits())
        ASCIIExit = 1;
}

int ASCIIEndAskedByLine()
{
    return line_asks > 0 ? 1 : 0;
}

void ASCIINoteLineMonitor()
{
    monitor_running = true;
}

void ASCIITellRouterTheEnd()
{
    // A second acknowledged request while one is still unacknowledged would
    // end the run as a failure; the close stops the monitor as well.
    if (monitor_running && !highstate_ack_awaited())
        highstate_stop_linemon();
    monitor_running = false;
    highstate_abandon_router();
}

void ASCIIResetRunEnd()
{
    close_question();
    monitor_running = false;
    line_asks = 0;
    input_ended = false;
    wait_told = false;
}

void main_error(int code)
{
    ASCIIEndProgressLine();
    ASCIILeaveHiddenInput();
    std::fputs(ASCIIErrorMessage(code).c_str(), stderr);
    // Only while the dialogue's actions run (a reset and download may have
    // emptied the router) are the tables read at risk, and then they are the
    // router's own; and while linetarget writes, when the router may be left
    // with part of the new tables. Any other failure leaves them safe in
    // their router (for linetarget the lists even hold the file's tables).
    ASCIIReportUnfinishedWrite(code);
    ASCIIAccountingBrokenOff();
    std::fputs(ASCIIMsg("Abort...\n", "Programm wird abgebrochen...\n"), stderr);
    std::fflush(stderr);
    // exit() runs the terminal's restore and flushes the report stream.
    std::exit(1);
}
