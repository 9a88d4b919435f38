#include "driver.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "callbacks.h"
#include "command_line.h"
#include "config_file.h"
#include "globals.h"
#include "notices.h"
#include "highstate.h"
#include "host_services.h"
#include "myutil.h"
#include "out_channel.h"
#include "printable.h"
#include "progress.h"
#include "report_stream.h"
#include "reports.h"
#include "router_actions.h"
#include "router_dialogue.h"
#include "router_select.h"
#include "run_end.h"
#include "screen_line.h"
#include "signals.h"
#include "startup.h"
#include "terminal.h"
#include "texts.h"
#include "timers.h"

namespace {

bool needs_open(int program)
{
    return program == ASCII_OP_ACCOUNTING || program == ASCII_OP_LINEMONITOR ||
           program == ASCII_OP_LINETARGET || program == ASCII_OP_SAVECONFIG ||
           program == ASCII_OP_ROUTERCONFIG;
}

bool rov_queried = false;  // rov's scan has ended and its state query begun

// rov first scans, to know the routers that share an address, then queries
// the states.
int rov_step()
{
    int moved = 0;
    // An answer taken in the same pass as the end marker is still shown.
    if (ASCIIROVData) {
        ASCIIROVOut();
        moved = 1;
    }
    if (ASCIIRouterOVF == 1) {
        ASCIIRouterOVF = 0;
        moved = 1;
    } else if (ASCIIRouterOVF == -1 && !rov_queried) {
        ASCIIRouterOVF = 0;
        rov_queried = true;
        highstate_get_router_states(ASCIIRouterOverViewCB);
        moved = 1;
    } else if (ASCIIRouterOVF == -1) {
        ASCIIROVSharedRest();
        ASCIIReportIsWhole();
        ASCIIExit = 1;
        moved = 1;
    }
    return moved;
}

int save_config_step()
{
    if (ASCIILoadF != 1)
        return 0;
    ASCIILoadF = 0;
    RouterSettings record;
    ASCIIBuildRouterRecord(&record);
    if (!file_save_config(ASCIIFileName.c_str(), main_line_list, main_route_list, main_filter_list,
                          &record)) {
        ASCIIReportWriteError(ASCIIFileName.c_str(), errno);
        ASCIIFail();
        return 1;
    }
    ASCIIExit = 1;
    return 1;
}

int operation_step(const char* line)
{
    if (needs_open(ASCIIProgram) && ASCIIFinishedOpen != 0)
        return ASCIIOpeningStep(line);
    switch (ASCIIProgram) {
    case ASCII_OP_ROV:
        return rov_step();
    case ASCII_OP_ACCOUNTING:
        if (ASCIILoadF == 1) {
            ASCIILoadF = 0;
            ASCIIStartAccounting();
            return 1;
        }
        if (ASCIIAccCBF == 1) {
            ASCIIAccCBF = 0;
            ASCIIAccOut();
            ASCIIReportIsWhole();
            return 1;
        }
        return 0;
    case ASCII_OP_LINEMONITOR:
        if (ASCIILoadF == 1) {
            ASCIILoadF = 0;
            highstate_start_linemon(ASCIILineMonitorCB);
            ASCIINoteLineMonitor();
            ASCIILMStarted();
            return 1;
        }
        if (ASCIILineMonitorF == 1) {
            ASCIILineMonitorF = 0;
            ASCIILMOut();
            return 1;
        }
        ASCIILMSilenceStep();
        return 0;
    case ASCII_OP_LINETARGET:
        if (ASCIILoadF == 1) {
            ASCIILoadF = 0;
            ASCIIWriteTables();
            return 1;
        }
        if (ASCIISaveConfigF == 1) {
            ASCIISaveConfigF = 0;
            ASCIIExit = 1;
            return 1;
        }
        return 0;
    case ASCII_OP_SAVECONFIG:
        return save_config_step();
    case ASCII_OP_ROUTERCONFIG:
        if (ASCIILoadF == 1) {
            ASCIILoadF = 0;
            ASCIIWaitState = 1;
            return 1;
        }
        return ASCIIRouterDialogueStep(line);
    default:
        return 0;
    }
}

// A stop (Ctrl-Z) and a continue between two passes: the terminal gets its
// own mode while stopped, and the time spent stopped does not count against
// the router.
void stop_and_continue()
{
    if (ASCIITakeStopRequest()) {
        ASCIITerminalBeforeStop();
        ASCIIStopNow();
        // A group that no shell controls is not stopped: go on as after a
        // continue.
        ASCIITakeContinued();
        ASCIIResumeTimers();
        ASCIITerminalAfterContinue();
        return;
    }
    if (ASCIITakeContinued()) {
        ASCIIResumeTimers();
        ASCIITerminalAfterContinue();
    }
}

}  // namespace

int ASCIIStartOperation()
{
    switch (ASCIIProgram) {
    case ASCII_OP_NONE:
        std::fputs(ASCIIMsg("Unknown operating mode\n", "unbekannte Betriebsart\n"), stderr);
        return 0;
    case ASCII_OP_ROV:
        rov_queried = false;
        highstate_scan_net(ASCIIScanNetCB);
        return 1;
    case ASCII_OP_ROUTERCONFIG:
        highstate_scan_net(ASCIIScanNetCB);
        ASCIIFWS0 = ASCII_get_firmware_list(0);
        ASCIIFWS1 = ASCII_get_firmware_list(1);
        return 1;
    default:
        break;
    }
    // Nothing of the router is read for a file that cannot be loaded.
    if (ASCIIProgram == ASCII_OP_LINETARGET && !ASCIICheckConfigFile()) {
        ASCIIExitStatus = 1;
        return 0;
    }
    if (ASCIIRouterIP.empty()) {
        highstate_scan_net(ASCIIScanNetCB);
        return 1;
    }
    ASCIIRouterName = ASCIIRouterIP;
    const uint32_t address = myutil_get_host_addr(ASCIIRouterIP.c_str());
    uint32_t dotted = 0;
    // A name that gives no address is no router that lacks a configuration.
    if (address == 0 && !myutil_parse_dotted_quad(ASCIIRouterIP.c_str(), &dotted)) {
        std::fprintf(stderr, ASCIIText(ASCII_T_NAME_DOES_NOT_RESOLVE),
                     ASCIIPrintable(ASCIIRouterIP).c_str());
        ASCIIExitStatus = 1;
        return 0;
    }
    ASCIIOpenRouter(ASCIIRouterIP.c_str(), address);
    return 1;
}

int ASCIIStepPass(const char* line)
{
    int moved = ASCIIRouterListStep();
    moved |= ASCIISelectionStep(line);
    moved |= operation_step(line);
    return moved;
}

void ASCIIMainLoop()
{
    bool idle = false;
    for (;;) {
        stop_and_continue();
        // The first ask to end a read and reset lets the reset under way
        // bring its counters; a second ends at once.
        const int waits = ASCIIEndWaits();
        if (int sig = ASCIIEndingSignal(); sig != 0 && !waits) {
            ASCIIBreakOff(sig);
            break;
        }
        if (ASCIIEndAskedByLine() && !waits)
            ASCIIExit = 1;
        if (ASCIIExit)
            break;
        // The one-second tick is always in the list, so this wait is never
        // longer than a second even when a step forgot to say it moved on.
        // A signal ends it at once.
        if (idle) {
            ASCIIWaitForEvents(-1);
            idle = false;
            continue;
        }
        int events = ASCIIReadTimer();
        events += ASCIIDoConnectRead();
        std::optional<std::string> line = ASCIIReadKeyboard();
        if (line) {
            ++events;
            if (ASCIIOfferToBreakOff(*line))
                line.reset();
        }
        if (ASCIIExit)
            break;
        int moved = ASCIIStepPass(line ? line->c_str() : nullptr);
        ASCIIRetireBreakOffQuestion();
        ASCIIProgressStep();
        ASCIIFlushReportStream();
        idle = events == 0 && moved == 0;
    }
    // The exit flag came while the router was still being written (the
    // end of the terminal's input, a failed report): the write is broken
    // off as a failure would end it.
    if (ASCIIWriteUnderWay() != ASCIIWriteState::NONE)
        ASCIIBreakOff(ASCIIEndingSignal());
    ASCIIRetireBreakOffQuestion();
    ASCIILeaveHiddenInput();
    ASCIITellRouterTheEnd();
    ASCIIAccountingBrokenOff();
}

int ASCIIMain(int argc, char** argv)
{
    ASCIIGuardStandardDescriptors();
    ASCIIWatchStandardOutput();
    ASCIIWatchStandardError();
    ASCIIChooseLanguage();
    if (ASCIIParseCommandLine(argc, argv, stderr) != 0)
        return 1;
    ASCIICatchSignals();
    ASCIIInitConfig();
    if (!ASCIIOpenReportStream())
        return 1;
    if (ASCIIStartOperation())
        ASCIIMainLoop();
    ASCIICloseReportStream();
    ASCIIReportTakenAtEnd(ASCIIEndingSignal());
    ASCIIEndScreenLine();
    // The last messages get what is left of the end's few seconds.
    ASCIIDrainAtEnd(ASCIIStandardErrorChannel());
    // A run ended by a signal ends by it, now that the router has been told
    // and the terminal put right.
    if (int sig = ASCIIEndingSignal())
        ASCIIEndBySignal(sig);
    return ASCIIExitStatus;
}
