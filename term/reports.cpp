#include "reports.h"

#include <cstdio>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <optional>

#include "callbacks.h"
#include "globals.h"
#include "highstate.h"
#include "list.h"
#include "myutil.h"
#include "printable.h"
#include "router_table.h"
#include "progress.h"
#include "report_stream.h"
#include "screen_line.h"
#include "terminal.h"
#include "texts.h"

namespace {

int screen_counter = 1;     // line-monitor screens shown so far, plus 1
int password_prompt = 0;    // 1 while the open's password prompt waits for its line
bool walk_running = false;  // a read and reset walk has not handed its list back

using MonitorClock = std::chrono::steady_clock;

bool monitor_started = false;
MonitorClock::time_point last_report;  // the last report, or the monitor's start
std::optional<LineMonitorData> shown;  // the report on the screen
int silence_shown = 0;                 // seconds of silence said so far; 0: none

constexpr const char* dashes_28 = "----------------------------\n";
constexpr const char* dashes_29 = "-----------------------------\n";
constexpr size_t NAME_SIZE = HOST_LEN + 1;

// The name the host lookup gives can come from the network as well.
std::string name_of(uint32_t address)
{
    char text[NAME_SIZE];
    myutil_get_host_name(address, text);
    return ASCIIPrintable(text);
}

bool report_on_screen()
{
    return ASCIIOutFile == stdout || ASCIIOutFile == stderr;
}

// The five lines of a busy channel, or the empty lines that keep the
// screen's layout for a free one.
void channel_details(const LineMonitorChannel& channel)
{
    FILE* out = ASCIIOutFile;
    if (channel.state == 0) {
        if (ASCIIOutFile == stdout)
            std::fputs("\n\n\n\n\n", out);
        return;
    }
    std::fprintf(out, ASCIIMsg(" connected to   %s\n", " verbunden mit  %s\n"),
                 ASCIIPrintable(channel.peer).c_str());
    std::fprintf(out, "                %s\n", ASCIIPrintable(channel.phone).c_str());
    std::fprintf(out, "%s%8u sec\n", ASCIIMsg(" since          ", " seit           "),
                 channel.duration);
    std::fprintf(out, ASCIIMsg(" Charge         %8u units\n", " Kosten         %8u Einheiten\n"),
                 channel.charge);
    std::fprintf(out,
                 ASCIIMsg(" Packets    --> %8u   %8u -->\n", " Pakete     --> %8u   %8u -->\n"),
                 channel.packets_in, channel.packets_out);
}

}  // namespace

void ASCIIClearScreen()
{
    if (!isatty(STDOUT_FILENO))
        return;
    // Without a terminal type there is no clear sequence to write, and the
    // command would only complain; for a type it does not know it writes
    // nothing and its complaint is not the user's business.
    const char* type = std::getenv("TERM");
    if (type == nullptr || type[0] == '\0')
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    int ignored = std::system("clear 2>/dev/null");
    (void)ignored;
}

void ASCIIResetReports()
{
    screen_counter = 1;
    password_prompt = 0;
    walk_running = false;
    monitor_started = false;
    shown.reset();
    silence_shown = 0;
}

namespace {

void rov_block(const RouterState& state)
{
    FILE* out = ASCIIOutFile;
    std::fputs(dashes_28, out);
    std::fprintf(out, "Router           %s%s\n", name_of(state.router_ip).c_str(),
                 ASCIIRoutersAt(state.router_ip) >= 2 ? ASCIIText(ASCII_T_SAME_ADDRESS_MARK) : "");
    if (state.firmware[0] != '\0') {
        std::fprintf(out, ASCIIMsg("Operating mode   %s / %s\n", "Betriebsart      %s / %s\n"),
                     ASCIIModeText(state.isdn_mode), ASCIILineTypeText(state.line_type));
        std::fprintf(out, "Firmware Version %s\n", ASCIIPrintable(state.firmware).c_str());
    } else {
        std::fprintf(out, ASCIIMsg("Operating mode   %s\n", "Betriebsart      %s\n"),
                     ASCII_UNKNOWN_TEXT);
        std::fprintf(out, "Firmware version %s\n", ASCII_UNKNOWN_TEXT);
    }

    struct ChannelLines {
        int state;
        uint32_t peer;
        const char* phone;
        const char* heading_en;
        const char* heading_de;
        const char* router;
        const char* phone_en;
        const char* phone_de;
    };
    const ChannelLines channels[2] = {
        {state.ch1_state, state.ch1_peer_ip, state.ch1_phone, "Channel 1        %s\n",
         "Kanal 1          %s\n", "   Router           %s\n", "   Phone number     %s\n",
         "   Telefon          %s\n"},
        {state.ch2_state, state.ch2_peer_ip, state.ch2_phone, "Channel 2        %s\n",
         "Kanal 2          %s\n", "   Router        %s\n", "   Phone number  %s\n",
         "   Telefon       %s\n"},
    };
    for (const ChannelLines& channel : channels) {
        int shown = channel.state >= 1 && channel.state <= 5 ? channel.state : 0;
        std::fprintf(out, ASCIIMsg(channel.heading_en, channel.heading_de), ASCIIStatusText(shown));
        if (shown != 0) {
            std::fprintf(out, channel.router, name_of(channel.peer).c_str());
            std::fprintf(out, ASCIIMsg(channel.phone_en, channel.phone_de),
                         ASCIIPrintable(channel.phone).c_str());
        }
    }
    std::fputs(dashes_28, out);
}

}  // namespace

void ASCIIROVOut()
{
    if (!ASCIIROVData)
        return;
    rov_block(*ASCIIROVData);
    ASCIIROVData.reset();
}

void ASCIIROVSharedRest()
{
    const std::vector<RouterState> shown = ASCIIROVShown;
    for (size_t i = 0; i < shown.size(); ++i) {
        const uint32_t address = shown[i].router_ip;
        int here = 0;
        bool last = true;
        for (size_t k = 0; k < shown.size(); ++k) {
            here += shown[k].router_ip == address;
            last = last && !(k > i && shown[k].router_ip == address);
        }
        if (!last)
            continue;
        for (int n = here; n < ASCIIRoutersAt(address); ++n)
            rov_block(shown[i]);
    }
}

void ASCIIRCRouterList()
{
    ASCIIClearScreen();
    std::fputs(ASCIIMsg("Router list\n-----------\n\n", "Liste der Router\n----------------\n\n"),
               stderr);
    uint32_t me = myutil_get_my_ip();
    for (int i = 0; i < ASCIINbR; ++i) {
        const uint8_t* hw = ASCIIRouterHWs[i];
        const std::string shown =
            ASCIIRouterIPs[i] == 0 ? "-----------" : name_of(ASCIIRouterIPs[i]);
        bool held_elsewhere = ASCIIRouterExc[i] != 0 && ASCIIRouterExc[i] != me;
        std::fprintf(stderr,
                     held_elsewhere ? " (%2d -> %02x-%02x-%02x-%02x-%02x-%02x     %s)%s\n"
                                    : "  %2d -> %02x-%02x-%02x-%02x-%02x-%02x     %s%s\n",
                     i + 1, hw[0], hw[1], hw[2], hw[3], hw[4], hw[5], shown.c_str(),
                     ASCIISharedMark(i).c_str());
    }
}

namespace {

// What the walk puts in a line target's counters before the router's own
// come: no router counts to the end of all seven at once.
constexpr AccountingCounters NOT_READ = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX,
                                         UINT32_MAX, UINT32_MAX, UINT32_MAX};

bool read_yet(const LineTarget& line)
{
    return std::memcmp(&line.counters, &NOT_READ, sizeof NOT_READ) != 0;
}

// The line-target table changed during the walk: from the first position
// whose line target moved, the values may be another's.
constexpr ASCIITwin ASCII_T_COUNTERS_MOVED = {
    "not known: the line-target table changed during the reading\n",
    "nicht bekannt: die Tabelle der Verbindungsziele hat sich beim Lesen geaendert\n",
};
// Counts a reset cleared at a position the change may have moved: the
// position (from 1), the list's line target there and the one there now.
constexpr ASCIITwin ASCII_T_CLEARED_AT = {
    "Counts the router cleared at position %d, of %s (%s) or of %s (%s):\n",
    "Vom Router an Position %d geloeschte Zaehler, von %s (%s) oder von %s (%s):\n",
};
constexpr ASCIITwin ASCII_T_CLEARED_AT_GONE = {
    "Counts the router cleared at position %d, of %s (%s) or of another line target:\n",
    "Vom Router an Position %d geloeschte Zaehler, von %s (%s) oder von einem anderen "
    "Verbindungsziel:\n",
};
constexpr ASCIITwin ASCII_T_LINES_CHANGED_ERROR = {
    "Error: the line-target table of the router changed during the reading; counters that may "
    "belong to another line target are not shown as any line target's\n",
    "Fehler: die Tabelle der Verbindungsziele des Routers hat sich beim Lesen geaendert; "
    "Zaehler, die zu einem anderen Verbindungsziel gehoeren koennen, sind keinem zugeordnet\n",
};

// The seven counters under their heading.
void print_counters(FILE* out, const AccountingCounters& c)
{
    std::fprintf(out, "        %9s  %9s\n", ASCIIMsg("incoming", "rein"),
                 ASCIIMsg("outgoing", "raus"));
    std::fprintf(out, ASCIIMsg("Calls   %9u  %9u\n", "Anrufe  %9u  %9u\n"), c.calls_in,
                 c.calls_out);
    std::fprintf(out, ASCIIMsg("Packets %9u  %9u\n", "Pakete  %9u  %9u\n"), c.packets_in,
                 c.packets_out);
    std::fprintf(out, "Bytes   %9u  %9u\n\n", c.bytes_in, c.bytes_out);
    std::fprintf(out, ASCIIMsg("charge    %9u units\n", "Kosten    %9u Einheiten\n"), c.charge);
}

// What a read and reset cleared where the table changed: each set with its
// position and the line targets it may belong to, none of them its owner.
void print_cleared_elsewhere(FILE* out, int count)
{
    for (int position = 0; position < count && position < MAX_LINE_TARGETS; ++position) {
        HighstateCleared cleared{};
        if (!highstate_cleared_elsewhere(position, &cleared))
            continue;
        std::fputs(dashes_29, out);
        const std::string listed_host = ASCIIPrintable(cleared.listed_host);
        const std::string listed_phone = ASCIIPrintable(cleared.listed_phone);
        if (cleared.now_host[0] != '\0')
            std::fprintf(out, ASCIIText(ASCII_T_CLEARED_AT), position + 1, listed_host.c_str(),
                         listed_phone.c_str(), ASCIIPrintable(cleared.now_host).c_str(),
                         ASCIIPrintable(cleared.now_phone).c_str());
        else
            std::fprintf(out, ASCIIText(ASCII_T_CLEARED_AT_GONE), position + 1, listed_host.c_str(),
                         listed_phone.c_str());
        std::fputs("\n", out);
        if (cleared.at_least)
            std::fputs(ASCIIText(ASCII_T_COUNTERS_AT_LEAST), out);
        print_counters(out, cleared.counters);
        std::fprintf(out, "%s\n", dashes_29);
    }
}

// The report of the first `count` line targets of `lines`; *doubtful is set
// when the router may have reset one of them twice, and its values are only
// lower bounds, or when the table changed and some are not shown.
std::string accounting_text(ListObject* lines, int count, bool* doubtful, bool* moved)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    if (out == nullptr)
        return "";
    int position = -1;
    for (ListNode* node = lines != nullptr ? lines->head : nullptr;
         node != nullptr && position + 1 < count; node = node->next) {
        ++position;
        const auto* line = static_cast<const LineTarget*>(node->element);
        if (line == nullptr)
            continue;
        std::fputs(dashes_29, out);
        std::fprintf(out, "Router        %s\n", ASCIIPrintable(line->host).c_str());
        std::fprintf(out, ASCIIMsg("Phone number  %s\n\n", "Telefon       %s\n\n"),
                     ASCIIPrintable(line->phone).c_str());
        const int doubt = highstate_counters_doubtful(position);
        if (doubt == HIGHSTATE_COUNTERS_MOVED) {
            // The position may have answered for another line target.
            *moved = true;
            std::fputs(ASCIIText(ASCII_T_COUNTERS_MOVED), out);
            std::fprintf(out, "%s\n", dashes_29);
            continue;
        }
        // The router may have reset these counters twice: the values are
        // what it had counted at the least, and said to be no more.
        if (doubt == HIGHSTATE_COUNTERS_AT_LEAST) {
            *doubtful = true;
            std::fputs(ASCIIText(ASCII_T_COUNTERS_AT_LEAST), out);
        }
        print_counters(out, line->counters);
        std::fprintf(out, "%s\n", dashes_29);
    }
    print_cleared_elsewhere(out, position + 1);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// Prints the report of the first `count` line targets; counters that were
// reset are held until the report stream has them.
void print_accounting(ListObject* lines, int count)
{
    bool doubtful = false;
    bool moved = false;
    std::string text = accounting_text(lines, count, &doubtful, &moved);
    if (ASCIIReset)
        ASCIIWriteHeldReport(text);
    else
        std::fputs(text.c_str(), ASCIIOutFile);
    if (doubtful) {
        std::fputs(ASCIIText(ASCII_T_COUNTERS_AT_LEAST_ERROR), stderr);
        ASCIIExitStatus = 1;
    }
    if (moved) {
        std::fputs(ASCIIText(ASCII_T_LINES_CHANGED_ERROR), stderr);
        ASCIIExitStatus = 1;
    }
}

// How far the walk has come: *done line targets of *total have their
// counters; the one it works on now, or null, and its 0-based position.
const LineTarget* walk_state(int* done, int* total, int* position = nullptr)
{
    *done = 0;
    *total = 0;
    const LineTarget* pending = nullptr;
    for (ListNode* node = main_line_list != nullptr ? main_line_list->head : nullptr;
         node != nullptr; node = node->next) {
        ++*total;
        const auto* line = static_cast<const LineTarget*>(node->element);
        if (line == nullptr)
            continue;
        if (read_yet(*line) && pending == nullptr) {
            *done = *total;
        } else if (pending == nullptr) {
            pending = line;
            if (position != nullptr)
                *position = *total - 1;
        }
    }
    return pending;
}

}  // namespace

void ASCIIAccountingProgress(int* done, int* total)
{
    walk_state(done, total);
}

const LineTarget* ASCIIResetAwaited()
{
    if (!walk_running || !ASCIIReset || ASCIIAccData != nullptr)
        return nullptr;
    int done = 0;
    int total = 0;
    int position = -1;
    const LineTarget* pending = walk_state(&done, &total, &position);
    return pending != nullptr && highstate_reset_requested(position) ? pending : nullptr;
}

void ASCIIStartAccounting()
{
    // Which line targets the router has answered for shows in their counters.
    if (main_line_list != nullptr)
        for (ListNode* node = main_line_list->head; node != nullptr; node = node->next)
            if (node->element != nullptr)
                static_cast<LineTarget*>(node->element)->counters = NOT_READ;
    walk_running = true;
    ASCIIBeginWork(ASCIIReset ? ASCIIWork::RESETTING_COUNTERS : ASCIIWork::READING_COUNTERS,
                   ASCIIAccountingProgress);
    if (ASCIIReset)
        highstate_get_acc_reset(ASCIIAccountingCB, main_line_list);
    else
        highstate_get_accounting(ASCIIAccountingCB, main_line_list);
}

void ASCIIAccOut()
{
    walk_running = false;
    ASCIIEndWork();
    print_accounting(ASCIIAccData, INT32_MAX);
    ASCIIAccData = nullptr;
    ASCIIExit = 1;
}

void ASCIIAccountingBrokenOff()
{
    if (ASCIIAccData != nullptr) {
        // The list came back in the pass that ended the run.
        ASCIIAccOut();
        return;
    }
    // Only counters that were reset are lost when the walk is not finished.
    if (!walk_running || !ASCIIReset)
        return;
    walk_running = false;
    ASCIIEndWork();
    int done = 0;
    int total = 0;
    int position = -1;
    const LineTarget* pending = walk_state(&done, &total, &position);
    print_accounting(main_line_list, done);
    std::fprintf(stderr, ASCIIText(ASCII_T_WALK_BROKEN_OFF), done, total);
    // Only a reset request that went out can have cleared counters unseen;
    // a plain read clears nothing.
    if (pending != nullptr && highstate_reset_requested(position))
        std::fprintf(stderr, ASCIIText(ASCII_T_WALK_PENDING), ASCIIPrintable(pending->host).c_str(),
                     ASCIIPrintable(pending->phone).c_str());
    ASCIIFlushReportStream();
    ASCIIExitStatus = 1;
}

namespace {

// One line-monitor screen; `silent_seconds` above 0 adds that no report has
// come for so long (a screen drawn again, not a change).
void draw_monitor(LineMonitorData data, int silent_seconds)
{
    FILE* out = ASCIIOutFile;
    if (report_on_screen()) {
        ASCIIClearScreen();
        std::fprintf(out, ASCIIMsg("Changes    : %d\n\n", "Aenderungen: %d\n\n"),
                     silent_seconds > 0 ? screen_counter - 1 : screen_counter);
    }
    for (LineMonitorChannel& channel : data.channel)
        if (channel.state < 0 || channel.state > 5)
            channel.state = 0;

    std::fprintf(out, "Router         %s\n", ASCIIPrintable(ASCIIRouterName).c_str());
    std::fprintf(out, ASCIIMsg("Phone number   %s\n\n", "Telefon        %s\n\n"),
                 ASCIIPrintable(ASCIIRTN).c_str());
    std::fprintf(out, ASCIIMsg("Channel 1       %s\n", "Kanal 1         %s\n"),
                 ASCIIStatusText(data.channel[0].state));
    channel_details(data.channel[0]);
    std::fprintf(out, ASCIIMsg("Channel 2       %s\n", "Kanal 2         %s\n"),
                 ASCIIStatusText(data.channel[1].state));
    channel_details(data.channel[1]);
    ASCIIFlushReportStream();
    if (silent_seconds > 0)
        std::fprintf(stderr, ASCIIText(ASCII_T_MONITOR_SILENT), silent_seconds);

    // A run that the screen's write has just failed asks for nothing more.
    if (!ASCIIExit && (report_on_screen() || screen_counter == 1 || silent_seconds > 0))
        ASCIIPrompt(ASCIIMsg("Input (quit) --> ", "Eingabe (quit) --> "));
}

}  // namespace

void ASCIILMStarted()
{
    monitor_started = true;
    last_report = MonitorClock::now();
    silence_shown = 0;
}

void ASCIILMOut()
{
    if (!ASCIILMData)
        return;
    last_report = MonitorClock::now();
    // Off the screen the silence was said on a line of its own.
    if (silence_shown > 0 && !report_on_screen())
        std::fputs(ASCIIText(ASCII_T_MONITOR_BACK), stderr);
    silence_shown = 0;
    shown = *ASCIILMData;
    draw_monitor(*ASCIILMData, 0);
    ++screen_counter;
    ASCIILMData.reset();
}

void ASCIILMSilenceStep()
{
    if (!monitor_started || ASCIIExit)
        return;
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(MonitorClock::now() - last_report).count();
    if (seconds < ASCII_MONITOR_SILENT_S || seconds == silence_shown)
        return;
    // Off the screen (a report file or pipe) it is said once, not every
    // second.
    if (!report_on_screen() || !shown) {
        if (silence_shown == 0)
            std::fprintf(stderr, ASCIIText(ASCII_T_MONITOR_SILENT), static_cast<int>(seconds));
        silence_shown = static_cast<int>(seconds);
        return;
    }
    silence_shown = static_cast<int>(seconds);
    draw_monitor(*shown, silence_shown);
}

void ASCIIPassWDToOpen(const char* line)
{
    if (!password_prompt) {
        ASCIIHiddenPrompt(ASCIIMsg(" Password --> ", " Passwort --> "));
        password_prompt = 1;
        return;
    }
    if (line == nullptr)
        return;
    password_prompt = 0;
    ASCIIEndScreenLine();
    ASCIIEchoOn();
    std::string typed = line;
    if (typed.size() > static_cast<size_t>(PASSWORD_LEN)) {
        // The back end would send nothing for it and the open would hang.
        std::fputs(ASCIIMsg("Max. 10 characters\n", "maximale Passwortlaenge 10 Zeichen\n"),
                   stderr);
        return;
    }
    ASCIIFinishedOpen = 0;
    ASCIIPasswd = typed;
    highstate_send_password(ASCIIOpenRouterCB, ASCIISeqNb, typed.c_str(), ASCIIPasswdKey);
}
