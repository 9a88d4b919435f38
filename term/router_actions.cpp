#include "router_actions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "callbacks.h"
#include "firmware_download.h"
#include "firmware_image.h"
#include "globals.h"
#include "highstate.h"
#include "notices.h"
#include "list.h"
#include "myutil.h"
#include "printable.h"
#include "progress.h"
#include "reports.h"
#include "screen_line.h"
#include "texts.h"

namespace {

// The record the actions read after they have been started; it lives until
// the program ends.
RouterSettings router_record;

// 1 while the download's progress stands on a line without its line end.
bool progress_line_open = false;
bool progress_held = false;  // a question stands where the progress would go

// How far the download came: the router was asked to drop its tables, and
// the image was on its way after that.
bool download_reset_sent = false;
bool download_image_sent = false;
bool download_all_sent = false;  // ... and its last chunk: the router may run it now

bool password_sent = false;  // the password change has gone out

// The summary's texts in one language.
struct SummaryTexts {
    const char* heading;
    const char* rule;
    const char* name;
    const char* netmask;
    const char* phone;
    const char* mode;
    const char* permanent;
    const char* firmware;
    const char* password;
    const char* exclusive_1;
    const char* exclusive_2;
    const char* actions;
    const char* actions_rule;
    const char* download;
    const char* change_password;
    const char* change_config;
    const char* yes;
    const char* no;
    const char* no_permanent;
};

constexpr SummaryTexts summary_english = {
    "New router configuration\n",
    "------------------------\n\n",
    "%c Router name          : %s\n",
    "%c Net mask             : %s\n",
    "%c Router phone number  : %s\n",
    "%c Router operating mode: %s\n",
    "%c permanent connections: %s\n",
    "%c Router firmware      : %s\n",
    "%c New password         : %s\n",
    "%c Connfiguration exclu-\n",
    "  sively by this host  : %s\n\n",
    "Actions\n",
    "-------\n\n",
    "  Download required     : %s\n",
    "  Change password       : %s\n",
    "  Change configuration  : %s\n\n",
    "yes",
    "no",
    "none ",
};

constexpr SummaryTexts summary_german = {
    "neue Routerkonfiguration\n",
    "------------------------\n\n",
    "%c Routername           : %s\n",
    "%c Netzmaske            : %s\n",
    "%c Router Telefonnummer : %s\n",
    "%c Router Betriebsart   : %s\n",
    "%c Festverbindung       : %s\n",
    "%c Router Firmware      : %s\n",
    "%c neues Passwort       : %s\n",
    "%c nur durch diesen Host\n",
    "  zu konfigurieren     : %s\n\n",
    "Aktionen\n",
    "--------\n\n",
    "  Download erforderlich : %s\n",
    "  Passwort aendern      : %s\n",
    "  Konfiguration aendern : %s\n\n",
    "ja",
    "nein",
    "keine",
};

char mark(int change)
{
    return change == 1 ? '!' : ' ';
}

// Fills the record from the dialogue's values. Without a new password the
// router keeps the one it was opened with: the image and a password change
// both set the password, and an empty one would delete it.
void build_record()
{
    std::memset(&router_record, 0, sizeof router_record);
    myutil_copy_text(router_record.name, ASCIIRouterName.c_str());
    myutil_copy_text(router_record.netmask, ASCIINetzMaske.c_str());
    myutil_copy_text(router_record.phone, ASCIIRTN.c_str());
    router_record.isdn_mode = static_cast<uint8_t>(ASCIIOpModeNb);
    myutil_copy_text(router_record.firmware, ASCIIFirmWare.c_str());
    router_record.line_type = static_cast<uint8_t>(ASCIIHardConn);
    myutil_copy_text(router_record.password,
                     ASCIIPasswordC == 1 ? ASCIIPassword.c_str() : ASCIIPasswd.c_str());
    router_record.exclusive = ASCIIExclusiv;
}

// Why the image was refused, as ": reason", or "" when the image was taken
// and the download could not start for another cause.
std::string refusal_reason()
{
    const FirmwareRefusal refusal = firmware_image_refusal();
    char text[200];
    switch (refusal.problem) {
    case FIRMWARE_PROBLEM_NONE:
        return "";
    case FIRMWARE_PROBLEM_SYSTEM:
        return ASCIIReason(refusal.error);
    case FIRMWARE_PROBLEM_DIRECTORY:
        return ASCIIReason(EISDIR);
    case FIRMWARE_PROBLEM_TOO_LARGE:
        std::snprintf(text, sizeof text, ASCIIText(ASCII_T_IMAGE_TOO_LARGE),
                      static_cast<long>(FIRMWARE_MAX_SIZE));
        return std::string(": ") + text;
    case FIRMWARE_PROBLEM_TOO_SMALL:
        std::snprintf(text, sizeof text, ASCIIText(ASCII_T_IMAGE_TOO_SMALL),
                      static_cast<long>(FIRMWARE_MIN_SIZE));
        return std::string(": ") + text;
    case FIRMWARE_PROBLEM_FIFO:
        return std::string(": ") + ASCIIText(ASCII_T_IS_FIFO);
    case FIRMWARE_PROBLEM_DEVICE:
        return std::string(": ") + ASCIIText(ASCII_T_IS_DEVICE);
    case FIRMWARE_PROBLEM_NO_MARKER:
        return std::string(": ") + ASCIIText(ASCII_T_IMAGE_NO_MARKER);
    case FIRMWARE_PROBLEM_NO_ROOM:
        return std::string(": ") + ASCIIText(ASCII_T_IMAGE_NO_ROOM);
    case FIRMWARE_PROBLEM_OTHER_USERS:
        return std::string(": ") + ASCIIText(ASCII_T_OTHER_USERS_FILE);
    default:
        return std::string(": ") + ASCIIText(ASCII_T_NOT_REGULAR);
    }
}

void report_download_failure(bool version_too_long)
{
    std::string path = file_firmware_path(ASCIIOpModeNb, ASCIIFirmWare.c_str());
    std::fprintf(stderr,
                 ASCIIMsg("Error: firmware download from %s can not be started%s\n",
                          "Fehler: Firmwaredownload aus %s kann nicht gestartet werden%s\n"),
                 ASCIIPrintable(path).c_str(), version_too_long ? "" : refusal_reason().c_str());
}

// The tables the download carries in its image: none for a router without
// configuration, empty ones for another permanent-connection type (it takes
// none of the old tables), else the tables as read.
struct SentTables {
    ListObject* lines = nullptr;
    ListObject* routes = nullptr;
    ListObject* filters = nullptr;
};

SentTables sent_tables()
{
    SentTables sent;
    if (ASCIIRouterConfig != 0 && ASCIIHardConnC == 1)
        sent.lines = sent.routes = sent.filters = list_object_instance;
    else if (ASCIIRouterConfig != 0)
        sent = {main_line_list, main_route_list, main_filter_list};
    return sent;
}

bool download_erases(const SentTables& sent)
{
    return firmware_download_erases(sent.lines, sent.routes, sent.filters, main_line_list,
                                    main_route_list, main_filter_list);
}

// What the download costs the router's tables, under the summary.
void print_losses(FILE* err)
{
    const SentTables sent = sent_tables();
    if (download_erases(sent))
        std::fputs(ASCIIText(ASCII_T_DOWNLOAD_ERASES), err);
    const std::vector<LeftOutLine> left_out = firmware_left_out_lines(sent.lines);
    if (left_out.empty())
        return;
    std::fputs(ASCIIText(ASCII_T_DOWNLOAD_LEAVES_OUT), err);
    for (const LeftOutLine& l : left_out) {
        std::fprintf(err, ASCIIText(ASCII_T_LEFT_OUT_LINE), l.position,
                     ASCIIPrintable(l.line->host).c_str(), ASCIIPrintable(l.line->phone).c_str(),
                     ASCIIPrintable(firmware_line_params_text(*l.line)).c_str());
        ASCIIPrintDefinitionOf(*l.line);
    }
}

void start_download()
{
    ASCIIDoDownLoadF = 0;
    const SentTables sent = sent_tables();
    // Entries the router will no longer hold are kept in the copy before
    // anything is sent; without the copy nothing is.
    if ((download_erases(sent) || !firmware_left_out_lines(sent.lines).empty()) &&
        !ASCIISaveEmergencyCopy()) {
        ASCIIDLInP = 0;
        std::fputs(ASCIIText(ASCII_T_DOWNLOAD_NOT_STARTED), stderr);
        ASCIIFail();
        return;
    }
    std::fputs(ASCIIMsg("Starting firmware download\n", "Beginne Firmwaredownload\n"), stderr);
    ASCIIBeginWork(ASCIIWork::DOWNLOADING);
    // A version the record cannot hold whole would name another image.
    const bool version_fits = ASCIIFirmWare.size() <= static_cast<size_t>(FIRMWARE_LEN);
    bool started = version_fits;
    if (started) {
        // Marked before the call: a reset whose send fails at once reaches
        // main_error inside it.
        download_reset_sent = sent.lines != nullptr;
        started = interface_firmwaredownload(ASCIIRouterHW, &router_record, sent.lines, sent.routes,
                                             sent.filters, ASCIIDLCB, ASCIIGetPCB) != 0;
    }
    if (!started) {
        // Nothing was sent: the router keeps what it has.
        ASCIIEndWork();
        ASCIIDLInP = 0;
        report_download_failure(!version_fits);
        ASCIIFail();
    }
}

}  // namespace

void ASCIIShowSummary()
{
    ASCIIDoDownLoad = ASCIIFirmWareC == 1 || ASCIIOpModeC == 1 || ASCIIHardConnC == 1 ? 1 : 0;
    ASCIIDoPassword = ASCIIPasswordC == 1 || ASCIIExclusivC == 1 ? 1 : 0;
    ASCIIDoConfig = ASCIIRouterNameC == 1 || ASCIINetzMaskeC == 1 || ASCIIRTNC == 1 ? 1 : 0;

    ASCIIClearScreen();
    const SummaryTexts& t = English ? summary_english : summary_german;
    auto yes_no = [&t](int value) { return value == 1 ? t.yes : t.no; };
    FILE* err = stderr;
    std::fputs(t.heading, err);
    std::fputs(t.rule, err);
    std::fprintf(err, t.name, mark(ASCIIRouterNameC), ASCIIPrintable(ASCIIRouterName).c_str());
    std::fprintf(err, t.netmask, mark(ASCIINetzMaskeC), ASCIIPrintable(ASCIINetzMaske).c_str());
    std::fprintf(err, t.phone, mark(ASCIIRTNC), ASCIIPrintable(ASCIIRTN).c_str());
    std::fprintf(err, t.mode, mark(ASCIIOpModeC), ASCIIOpMode);
    std::fprintf(err, t.permanent, mark(ASCIIHardConnC),
                 ASCIIHardConn == 0 ? t.no_permanent : ASCIILineTypeText(ASCIIHardConn));
    std::fprintf(err, t.firmware, mark(ASCIIFirmWareC), ASCIIPrintable(ASCIIFirmWare).c_str());
    std::fprintf(err, t.password, mark(ASCIIPasswordC), yes_no(ASCIIPasswordC));
    std::fprintf(err, t.exclusive_1, mark(ASCIIExclusivC));
    std::fprintf(err, t.exclusive_2, yes_no(ASCIIExclusiv));
    std::fputs(t.actions, err);
    std::fputs(t.actions_rule, err);
    std::fprintf(err, t.download, yes_no(ASCIIDoDownLoad));
    std::fprintf(err, t.change_password, yes_no(ASCIIDoPassword));
    std::fprintf(err, t.change_config, yes_no(ASCIIDoConfig));
    if (ASCIIDoDownLoad == 1)
        print_losses(err);
}

int ASCIIDownloadLeavesLinesOut()
{
    return ASCIIDoDownLoad == 1 && !firmware_left_out_lines(sent_tables().lines).empty() ? 1 : 0;
}

void ASCIIStartActions()
{
    build_record();
    ASCIIDoDownLoadF = 1;
    ASCIIDoPasswordF = 1;
    ASCIIDoConfigF = 1;
    ASCIIDLInP = 1;

    if (ASCIIDoDownLoad == 1) {
        // The image carries the settings, the password and the exclusive
        // flag: nothing else is sent.
        start_download();
        return;
    }
    if (ASCIIDoPassword == 1) {
        ASCIIDoPasswordF = 0;
        if (ASCIIDoConfig == 0)
            ASCIIStartPasswordChange();
    }
    if (ASCIIDoConfig == 1) {
        // The password, when due, follows from the settings' callback, so the
        // settings always go first.
        std::fputs(ASCIIMsg("Save configuration\n", "Sichere Konfiguration\n"), stderr);
        ASCIIDoConfigF = 0;
        highstate_put_router_data(ASCIIPutRDataCB, &router_record);
    }
}

int ASCIIActionsWait()
{
    if (ASCIIDoDownLoadF == 1 && ASCIIDoPasswordF == 1 && ASCIIDoConfigF == 1) {
        ASCIIExit = 1;
        return 1;
    }
    return 0;
}

void ASCIIStartPasswordChange()
{
    std::fputs(ASCIIMsg("Set new password\n", "Setze neues Passwort\n"), stderr);
    password_sent = true;
    highstate_set_password(ASCIIPWDCB, router_record.password, ASCIIPasswd.c_str(),
                           router_record.exclusive);
}

const RouterSettings* ASCIIRouterRecord()
{
    return &router_record;
}

bool ASCIIDownloadLeftRouterReset(int code)
{
    // A router that answered after the restart is said as it answered.
    if (code == STATUS_FIRMWARE_NOT_TAKEN)
        return false;
    if (download_image_sent)
        return true;
    return download_reset_sent && (code == STATUS_RESET_FAILED || code == STATUS_FIRMWARE_FAILED);
}

bool ASCIIDownloadOutcomeUnknown(int code)
{
    return download_all_sent && code != STATUS_FIRMWARE_NOT_TAKEN;
}

int ASCIIReportDownloadAnswer()
{
    RouterState state{};
    if (!firmware_download_other_answer(&state))
        return 0;
    char address[HOST_LEN + 1];
    myutil_get_host_name(state.router_ip, address);
    std::string mode = ASCIIModeText(state.isdn_mode);
    if (state.line_type != 0)
        mode += std::string(" / ") + ASCIILineTypeText(state.line_type);
    std::fprintf(stderr, ASCIIText(ASCII_T_DOWNLOAD_ANSWERED), ASCIIPrintable(address).c_str(),
                 ASCIIPrintable(state.firmware).c_str(), mode.c_str());
    return 1;
}

void ASCIIReportSettingsChanges(int code)
{
    // The request under way when the run ended: a router status in its
    // reply refused it; a lost reply or a break-off leaves it open.
    const ASCIITwin& open =
        ASCIIErrorText(code) != nullptr ? ASCII_T_CHANGE_NOT_TAKEN : ASCII_T_CHANGE_MAYBE_TAKEN;
    auto say = [](const ASCIITwin& how, const ASCIITwin& change) {
        std::fprintf(stderr, ASCIIText(how), ASCIIText(change));
    };
    if (ASCIIDoConfig == 1)
        say(ASCIIDoConfigF == 1 ? ASCII_T_CHANGE_TAKEN : open, ASCII_T_SETTINGS_CHANGE);
    if (ASCIIDoPassword == 1)
        say(ASCIIDoPasswordF == 1 ? ASCII_T_CHANGE_TAKEN
            : password_sent       ? open
                                  : ASCII_T_CHANGE_NOT_TAKEN,
            ASCII_T_PASSWORD_CHANGE);
}

void ASCIIResetActions()
{
    std::memset(&router_record, 0, sizeof router_record);
    download_reset_sent = false;
    download_image_sent = false;
    download_all_sent = false;
    password_sent = false;
    progress_line_open = false;
    progress_held = false;
}

void ASCIIHoldProgress(bool hold)
{
    progress_held = hold;
}

void ASCIIEndProgressLine()
{
    if (!progress_line_open)
        return;
    progress_line_open = false;
    std::fputs("\n", stderr);
}

void ASCIIPWDCB(int /*status*/)
{
    ASCIIDoPasswordF = 1;
}

void ASCIIPutRDataCB(int /*status*/)
{
    ASCIIDoConfigF = 1;
    if (ASCIIDoPasswordF == 0)
        ASCIIStartPasswordChange();
}

void ASCIIGetPCB(int percent)
{
    download_image_sent = download_reset_sent;
    if (percent == 100)
        download_all_sent = download_reset_sent;
    // On a terminal the progress line says it, with the time it takes.
    if (ASCIIProgressPossible()) {
        ASCIIWorkPercent(percent);
        return;
    }
    if (progress_held)
        return;
    std::fprintf(stderr, "\r%3d %%", percent);
    progress_line_open = true;
    if (percent == 100)
        std::fputs(ASCIIMsg("\nWaiting for router to respond", "\nWarte auf Meldung vom Router"),
                   stderr);
    std::fflush(stderr);
}

void ASCIIDLCB(ScanAnswer* /*answer*/)
{
    ASCIIDoDownLoadF = 1;
    ASCIIDLInP = 0;
    ASCIIEndWork();
    // The percentages' line (and the wait's words after it) has no line end.
    const char* ready = ASCIIMsg("\nReady\n", "\nFertig\n");
    std::fputs(progress_line_open ? ready : ready + 1, stderr);
    progress_line_open = false;
}
