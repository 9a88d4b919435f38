#include "callbacks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config_file.h"
#include "globals.h"
#include "highstate.h"
#include "notices.h"
#include "list.h"
#include "printable.h"
#include "progress.h"
#include "protocols.h"
#include "router_table.h"
#include "textfile.h"
#include "texts.h"

namespace {

// The notice about protocol parameters without definitions. The two
// table-load callbacks word it slightly differently. It says that the
// definitions were saved only when a file of them was written.
void print_unknown_notice(bool linetarget_wording, const SavedName& added, const SavedName& saved)
{
    if (added.path[0] != '\0') {
        if (English) {
            std::fputs(linetarget_wording ? "The router contains unknown protocols, the\n"
                                          : "Router contains unknown protocols, the\n",
                       stderr);
            std::fputs("definitions of which have been saved in\n", stderr);
            std::fprintf(stderr, "%s, matching have been saved in\n",
                         ASCIIPrintable(file_add_shown_name(added)).c_str());
            std::fprintf(stderr, "%s.\n", ASCIIPrintable(saved.path).c_str());
        } else {
            std::fputs(linetarget_wording ? "Der Router enthaelt undefinierte Protokolle, deren\n"
                                          : "Der Router enthaelt undefinierte Protokolls, deren\n",
                       stderr);
            std::fprintf(stderr,
                         linetarget_wording ? "Definition in %s gesichert wurden. Die\n"
                                            : "Definition in %s gesichert wurden. Die \n",
                         ASCIIPrintable(file_add_shown_name(added)).c_str());
            std::fprintf(stderr, "gueltigen Verbindungen wurden nach %s\n",
                         ASCIIPrintable(saved.path).c_str());
            std::fputs("gespeichert.\n", stderr);
        }
        return;
    }
    if (English) {
        std::fputs(linetarget_wording ? "The router contains unknown protocols, for which\n"
                                      : "Router contains unknown protocols, for which\n",
                   stderr);
        std::fputs("no definitions have been saved; matching have been saved in\n", stderr);
        std::fprintf(stderr, "%s.\n", ASCIIPrintable(saved.path).c_str());
    } else {
        std::fputs("Der Router enthaelt undefinierte Protokolle, fuer die\n", stderr);
        std::fputs("keine Definition gesichert wurde. Die\n", stderr);
        std::fprintf(stderr, "gueltigen Verbindungen wurden nach %s\n",
                     ASCIIPrintable(saved.path).c_str());
        std::fputs("gespeichert.\n", stderr);
    }
}

// Tells the user what is wrong with the configuration file, naming it.
void report_config_fault(int error, int line, int column)
{
    const std::string name = ASCIIPrintable(ASCIIFileName);
    if (error == CFG_CANNOT_OPEN)
        std::fprintf(stderr, ASCIIText(ASCII_T_CONFIG_CANNOT_OPEN), name.c_str(),
                     ASCIIFileReason(ASCIIFileName.c_str()).c_str());
    else
        std::fprintf(stderr, ASCIIText(ASCII_T_CONFIG_FAULT), ASCIIFileErrorText(error), line,
                     column, name.c_str());
}

// The layer-2 parameters that "qorvel.pro" can define: x75 with a valid
// modulo and window (the rule by which "qorvel.add" is written).
bool definable(const LineTarget& line)
{
    const Proto2Params& p = line.proto2_params;
    return line.proto2_code == 1 && (p.modulo == 8 || p.modulo == 128) && p.windowsize > 0 &&
           p.windowsize < p.modulo;
}

bool same_params(const Proto2Params& a, const Proto2Params& b)
{
    return a.blocksize == b.blocksize && a.addr_a == b.addr_a && a.addr_b == b.addr_b &&
           a.modulo == b.modulo && a.windowsize == b.windowsize;
}

// The line of "qorvel.pro" that defines a line target's layer-2 parameters,
// numbered as "qorvel.add" numbers them (by first appearance in the tables
// read), or that no definition can describe them. Nothing for a line target
// whose layer 2 has a definition.
void print_definition_of(const LineTarget& line, const std::string& pro)
{
    if (line.proto2 != nullptr)
        return;
    const Proto2Params& p = line.proto2_params;
    if (!definable(line)) {
        std::fprintf(stderr, ASCIIText(ASCII_T_UNKNOWN_NOT_DEFINABLE), pro.c_str());
        return;
    }
    std::vector<Proto2Params> numbered;  // definable sets, in the order they were met
    for (ListNode* node = main_line_list != nullptr ? main_line_list->head : nullptr;
         node != nullptr; node = node->next) {
        const auto* other = static_cast<const LineTarget*>(node->element);
        if (other == nullptr || other->proto2 != nullptr || !definable(*other))
            continue;
        bool known = false;
        for (const Proto2Params& n : numbered)
            known = known || same_params(n, other->proto2_params);
        if (!known)
            numbered.push_back(other->proto2_params);
    }
    size_t number = 0;
    while (number < numbered.size() && !same_params(numbered[number], p))
        ++number;
    std::fprintf(stderr, ASCIIText(ASCII_T_UNKNOWN_DEFINITION), pro.c_str(),
                 static_cast<int>(number + 1), p.blocksize, p.addr_a, p.addr_b, p.modulo,
                 p.windowsize);
}

std::string pro_path()
{
    return ASCIIPrintable(file_data_path(PROTO_FILE));
}

// Names every line target without a layer-2 definition with the parameters
// the router holds, and says what "qorvel.pro" can take for it.
void print_unknown_targets()
{
    const std::string pro = pro_path();
    for (ListNode* node = main_line_list != nullptr ? main_line_list->head : nullptr;
         node != nullptr; node = node->next) {
        const auto* line = static_cast<const LineTarget*>(node->element);
        if (line == nullptr || line->proto2 != nullptr)
            continue;
        const Proto2Params& p = line->proto2_params;
        const char* base = line->proto2_code == 1     ? "x75"
                           : line->proto2_code == 2   ? "hdlc"
                           : line->proto2_code == 255 ? "ppp"
                                                      : nullptr;
        std::string protocol = base != nullptr ? base : std::to_string(line->proto2_code);
        std::fprintf(stderr, ASCIIText(ASCII_T_UNKNOWN_TARGET), ASCIIPrintable(line->host).c_str(),
                     ASCIIPrintable(line->phone).c_str(), protocol.c_str(), p.blocksize, p.addr_a,
                     p.addr_b, p.modulo, p.windowsize);
        print_definition_of(*line, pro);
    }
}

// Writes "qorvel.add" for the line targets without a definition; when there
// are any, saves the rest to the emergency copy and tells the user (the
// notice only when the copy was written). Returns 1 when there were any.
bool handle_unknown_protocols(bool linetarget_wording)
{
    int unknown = 0;
    SavedName added;
    const int add_ok = file_write_protocols(main_line_list, &unknown, &added);
    if (!unknown)
        return false;
    if (!add_ok)
        ASCIIReportWriteError(file_data_path(PROTO_ADD_FILE).c_str(), errno);
    // The dialogue goes on with the tables read; what a download would lose
    // of them, and the copy, come with its summary.
    if (ASCIIProgram == ASCII_OP_ROUTERCONFIG) {
        if (added.path[0] != '\0')
            std::fprintf(stderr, ASCIIText(ASCII_T_UNKNOWN_ADD_ONLY),
                         ASCIIPrintable(file_add_shown_name(added)).c_str());
        print_unknown_targets();
        return true;
    }

    RouterSettings record;
    ASCIIBuildRouterRecord(&record);
    SavedName saved;
    if (!file_save_emergency(main_line_list, main_route_list, main_filter_list, &record, &saved))
        ASCIIReportWriteError(ASCII_SAVE_FILE, errno);
    else
        print_unknown_notice(linetarget_wording, added, saved);
    print_unknown_targets();
    return true;
}

}  // namespace

void ASCIIPrintDefinitionOf(const LineTarget& line)
{
    print_definition_of(line, pro_path());
}

namespace {

bool same_state(const RouterState& a, const RouterState& b)
{
    return a.router_ip == b.router_ip && a.ch1_state == b.ch1_state &&
           a.ch1_peer_ip == b.ch1_peer_ip && std::strcmp(a.ch1_phone, b.ch1_phone) == 0 &&
           a.ch2_state == b.ch2_state && a.ch2_peer_ip == b.ch2_peer_ip &&
           std::strcmp(a.ch2_phone, b.ch2_phone) == 0 && a.isdn_mode == b.isdn_mode &&
           a.line_type == b.line_type && std::strcmp(a.firmware, b.firmware) == 0;
}

}  // namespace

void ASCIIRouterOverViewCB(RouterState* state)
{
    if (state->status != 0) {
        ASCIIRouterOVF = -1;
        return;
    }
    ASCIIRouterOVF = 1;
    // Each router answers every query sent: a repeat is an answer already
    // shown, or one more from an address than routers answered the scan
    // there (one that changed in between). Routers that share an address
    // are told apart by what they answer.
    int shown_here = 0;
    for (const RouterState& shown : ASCIIROVShown) {
        if (same_state(shown, *state)) {
            ASCIIROVData.reset();
            return;
        }
        shown_here += shown.router_ip == state->router_ip;
    }
    if (shown_here >= std::max(1, ASCIIRoutersAt(state->router_ip))) {
        ASCIIROVData.reset();
        return;
    }
    ASCIIROVShown.push_back(*state);
    ASCIIROVData = *state;
}

void ASCIIScanNetCB(ScanAnswer* answer)
{
    if (answer->status != 0) {
        ASCIIRouterOVF = -1;
        return;
    }
    ASCIIRouterOVF = 1;
    ASCIITakeScanAnswer(*answer);
}

void ASCIIOpenRouterCB(OpenReply* reply)
{
    switch (reply->kind) {
    case OPEN_ACCEPTED:
        ASCIIRouterConfig = 1;
        ASCIINetzMaske = reply->text;
        ASCIIRTN = reply->phone;
        ASCIIOpModeNb = reply->isdn_mode;
        ASCIIOpMode = ASCIIModeText(reply->isdn_mode);
        ASCIIFirmWare = reply->firmware;
        ASCIINbLines = reply->n_lines;
        ASCIINbRoutes = reply->n_routes;
        ASCIINbFilter = reply->n_filters;
        ASCIIHardConn = reply->line_type;
        ASCIICloseRouter = 1;
        ASCIIFinishedOpen = 1;
        return;
    case OPEN_PASSWORD:
        std::fputs(ASCIIMsg("This Router requires a password\n", "Router verlangt ein Passwort\n"),
                   stderr);
        ASCIIPasswdKey = reply->seed;
        ASCIISeqNb = reply->seq;
        ASCIIPasswdReq = 1;
        ASCIIFinishedOpen = 2;
        return;
    default:
        break;
    }
    switch (reply->reason) {
    case HIGHSTATE_OTHER_UNIT: {
        char chosen[3 * 6];
        std::snprintf(chosen, sizeof chosen, "%02x-%02x-%02x-%02x-%02x-%02x", ASCIIRouterHW[0],
                      ASCIIRouterHW[1], ASCIIRouterHW[2], ASCIIRouterHW[3], ASCIIRouterHW[4],
                      ASCIIRouterHW[5]);
        const std::string address = ASCIIPrintable(ASCIIRouterName.c_str());
        if (reply->text[0] != '\0')
            std::fprintf(stderr, ASCIIText(ASCII_T_OTHER_UNIT), chosen, address.c_str(),
                         ASCIIPrintable(reply->text).c_str());
        else
            std::fprintf(stderr, ASCIIText(ASCII_T_NO_UNIT), chosen, address.c_str());
        break;
    }
    case 3:
        std::fputs(ASCIIMsg("Wrong password. Cannot open this router\n",
                            "ungueltiges Passwort  Router kann nicht geoeffnet werden\n"),
                   stderr);
        break;
    case 4:
        std::fprintf(stderr,
                     ASCIIMsg("Router is already connected to station %s\n",
                              "es besteht schon eine Verbindung zu einem anderen Rechner (%s)\n"),
                     ASCIIPrintable(reply->text).c_str());
        break;
    case 5:
        std::fputs(ASCIIMsg("This host is not allowed to open router\n",
                            "Router darf von diesem Host nicht geoeffnet werden\n"),
                   stderr);
        break;
    case 6:
        // After a password request the router's time-out was the user's.
        if (ASCIIPasswdReq == 1)
            std::fputs(ASCIIText(ASCII_T_PASSWORD_TOO_LATE), stderr);
        else
            std::fputs(ASCIIMsg("Router does not respond\n", "Router meldet sich nicht\n"), stderr);
        break;
    default:
        std::fputs(ASCIIMsg("Error: cannot open router\n", "Fehler beim Oeffnen des Routers\n"),
                   stderr);
        break;
    }
    ASCIIFinishedOpen = -1;
    ASCIIFail();
}

void ASCIIAccInterfLoadCB(ListObject* lines, ListObject* routes, ListObject* filters)
{
    ASCIIEndWork();
    main_line_list = lines;
    main_route_list = routes;
    main_filter_list = filters;
    if (handle_unknown_protocols(false) && ASCIIProgram != ASCII_OP_ROUTERCONFIG)
        ASCIIFail();
    ASCIILoadF = 1;
}

void ASCIIInterfLoadCB(ListObject* lines, ListObject* routes, ListObject* filters)
{
    ASCIIEndWork();
    main_line_list = lines;
    main_route_list = routes;
    main_filter_list = filters;
    auto copy = [](ListObject* list) {
        return list != nullptr ? list->ops->list_copy(list) : nullptr;
    };
    main_line_list_copy = copy(lines);
    main_route_list_copy = copy(routes);
    main_filter_list_copy = copy(filters);
    if (handle_unknown_protocols(true))
        ASCIIFail();

    int line = 0;
    int column = 0;
    ASCIIError = file_load_config(ASCIIFileName.c_str(), &main_line_list, &main_route_list,
                                  &main_filter_list, &line, &column, ASCIIHardConn);
    if (ASCIIError == CFG_OK) {
        ASCIILoadF = 1;
        return;
    }
    report_config_fault(ASCIIError, line, column);
    ASCIIFail();
    ASCIILoadF = -1;
}

int ASCIICheckConfigFile()
{
    // The first router type accepts every file that any other accepts (its
    // telephone numbers and table sizes are the least bound); the router's
    // own type is checked again once it is known.
    ListObject* lines = listhelp_new_line_list();
    ListObject* routes = listhelp_new_route_list();
    ListObject* filters = listhelp_new_filter_list();
    int line = 0;
    int column = 0;
    int error =
        file_load_config(ASCIIFileName.c_str(), &lines, &routes, &filters, &line, &column, 0);
    for (ListObject* list : {lines, routes, filters})
        if (list != nullptr)
            list->ops->list_destroy(list);
    if (error == CFG_OK)
        return 1;
    report_config_fault(error, line, column);
    return 0;
}

void ASCIIWriteTables()
{
    ASCIISetTablesWriteUnfinished(1);
    ASCIIBeginWork(ASCIIWork::WRITING_TABLES);
    interface_save_config(main_line_list, main_line_list_copy, main_route_list,
                          main_route_list_copy, main_filter_list, main_filter_list_copy,
                          ASCIISaveConfCB);
}

void ASCIISaveConfCB(int /*count*/)
{
    ASCIISetTablesWriteUnfinished(0);
    ASCIIEndWork();
    ASCIISaveConfigF = 1;
}

void ASCIILineMonitorCB(LineMonitorData* data)
{
    ASCIILMData = *data;
    ASCIILineMonitorF = 1;
}

void ASCIIAccountingCB(ListObject* lines)
{
    ASCIIAccData = lines;
    ASCIIAccCBF = 1;
}
