#include "notices.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "config_file.h"
#include "firmware_download.h"
#include "globals.h"
#include "printable.h"
#include "safe_file.h"
#include "terminal.h"
#include "texts.h"

std::string ASCIIErrorMessage(int code)
{
    char text[160];
    if (const char* entry = ASCIIErrorText(code)) {
        std::snprintf(text, sizeof text, ASCIIMsg("Error: %s\n", "Fehler: %s\n"), entry);
        return text;
    }
    switch (code) {
    case LOWSTATE_UNEXPECTED_REQUEST:
        return ASCIIMsg("Error: protocol violation\n", "Fehler: Protokollverletzung\n");
    case LOWSTATE_NO_ACK:
        return ASCIIMsg("Error: no receipt from remote station\n",
                        "Fehler: Keine Quittung empfangen\n");
    case STATUS_FIRMWARE_NOT_TAKEN:
        return ASCIIText(ASCII_T_FIRMWARE_NOT_TAKEN);
    case LOWSTATE_BUSY:
        return ASCIIMsg("error: currently no data transfer possible\n",
                        "Fehler: Zur Zeit koennen keine Daten gesendet werden\n");
    case HIGHSTATE_UNKNOWN_CODE:
        return ASCIIText(ASCII_T_OUTSIDE_PROTOCOL);
    case HIGHSTATE_CHANGE_UNANSWERED:
        return ASCIIText(ASCII_T_CHANGE_UNANSWERED);
    case HIGHSTATE_PASSWORD_UNANSWERED:
        return ASCIIText(ASCII_T_PASSWORD_UNANSWERED);
    case -1:
        return ASCIIText(ASCII_T_CANNOT_REACH);
    default:
        break;
    }
    // What the network or a router did is no internal error: a send that
    // failed gives its system reason (a forged answer's address may lie on
    // no network this host reaches).
    if (code >= ASCII_ERROR_CODES && code < ASCII_SYSTEM_ERROR_LIMIT) {
        std::snprintf(text, sizeof text, ASCIIText(ASCII_T_CANNOT_REACH_BECAUSE),
                      std::strerror(code));
        return text;
    }
    // Any other status in a reply is the router's, one this program does
    // not know.
    if (code >= ASCII_SYSTEM_ERROR_LIMIT && code <= 0xFFFF) {
        std::snprintf(text, sizeof text, ASCIIText(ASCII_T_UNKNOWN_STATUS), code);
        return text;
    }
    switch (code) {
    default:
        std::snprintf(text, sizeof text,
                      ASCIIMsg("Internal error (%d)!\n", "Fehler %d augetreten!\n"), code);
        return text;
    }
}

namespace {

int tables_write_unfinished = 0;

}  // namespace

void ASCIISetTablesWriteUnfinished(int unfinished)
{
    tables_write_unfinished = unfinished;
}

int ASCIITablesWriteUnfinished()
{
    return tables_write_unfinished;
}

ASCIIWriteState ASCIIWriteUnderWay()
{
    if (ASCIITablesWriteUnfinished() == 1)
        return ASCIIWriteState::TABLES;
    if (ASCIIDLInP != 1)
        return ASCIIWriteState::NONE;
    if (ASCIIDoDownLoad == 1 && ASCIIDoDownLoadF == 0)
        return ASCIIWriteState::CONFIGURATION;
    if (ASCIIDoConfigF == 0 || ASCIIDoPasswordF == 0)
        return ASCIIWriteState::SETTINGS;
    return ASCIIWriteState::NONE;
}

namespace {

// A file of another user's in a directory that others may write: a file
// that may have been laid there for what this program writes, which the
// back end refuses (EPERM) as it refuses such a name for the emergency copy.
bool planted(const char* path)
{
    struct stat file {};
    if (lstat(path, &file) != 0 || file.st_uid == geteuid())
        return false;
    std::string directory(path);
    size_t slash = directory.rfind('/');
    directory = slash == std::string::npos ? "." : slash == 0 ? "/" : directory.substr(0, slash);
    struct stat info {};
    return stat(directory.c_str(), &info) == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// What stands at `path` when a file cannot be written there for being no
// regular file (the back end's ENODEV): a device, a FIFO, or else.
std::string not_a_file(const char* path)
{
    struct stat info {};
    if (stat(path, &info) != 0)
        return ASCIIReason(ENODEV);
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return std::string(": ") + ASCIIText(ASCII_T_IS_DEVICE);
    if (S_ISFIFO(info.st_mode))
        return std::string(": ") + ASCIIText(ASCII_T_IS_FIFO);
    return std::string(": ") + ASCIIText(ASCII_T_NOT_REGULAR);
}

}  // namespace

void ASCIIReportWriteError(const char* path, int error)
{
    const std::string reason = error == EPERM && planted(path)
                                   ? std::string(": ") + ASCIIText(ASCII_T_OTHER_USERS_FILE)
                               : error == ENODEV ? not_a_file(path)
                                                 : ASCIIReason(error);
    // The reason follows the message as the system words it.
    std::fprintf(stderr,
                 ASCIIMsg("Error: can not write file %s%s\n",
                          "Fehler: Datei %s kann nicht geschrieben werden%s\n"),
                 ASCIIPrintable(path).c_str(), reason.c_str());
}

std::string ASCIIFileReason(const char* path)
{
    // The reason the readers had: they all open through the same gate.
    switch (const int error = safe_file_read_refusal(path)) {
    case 0:
        return "";
    case EINVAL:
        return std::string(": ") + ASCIIText(ASCII_T_NOT_REGULAR);
    case SAFE_OTHER_USERS_FILE:
        return std::string(": ") + ASCIIText(ASCII_T_OTHER_USERS_FILE);
    default:
        return ASCIIReason(error);
    }
}

void ASCIIReportNoTerminal()
{
    std::fprintf(stderr,
                 ASCIIMsg("Error: no terminal for input (%s)\n",
                          "Fehler: kein Terminal fuer die Eingabe (%s)\n"),
                 ASCII_TERMINAL);
}

int ASCIISaveEmergencyCopy()
{
    if (main_line_list == nullptr && main_route_list == nullptr && main_filter_list == nullptr)
        return 0;
    RouterSettings record;
    ASCIIBuildRouterRecord(&record);
    SavedName saved;
    if (!file_save_emergency(main_line_list, main_route_list, main_filter_list, &record, &saved)) {
        ASCIIReportWriteError(ASCII_SAVE_FILE, errno);
        return 0;
    }
    if (English)
        std::fprintf(stderr, "Configuration saved to file %s\n",
                     ASCIIPrintable(saved.path).c_str());
    else
        std::fprintf(stderr, "Konfiguration in der Datei %s gesichert\n",
                     ASCIIPrintable(saved.path).c_str());
    return 1;
}

int ASCIISavePartlyWritten()
{
    std::fputs(ASCIIMsg("The router's tables may be partly written\n",
                        "Die Tabellen im Router sind moeglicherweise nur teilweise geschrieben\n"),
               stderr);
    // The lists hold the file's tables, which the user still has; what the
    // router held before is known only from the read.
    RouterSettings record;
    ASCIIBuildRouterRecord(&record);
    SavedName saved;
    if (!file_save_emergency(main_line_list_copy, main_route_list_copy, main_filter_list_copy,
                             &record, &saved)) {
        ASCIIReportWriteError(ASCII_SAVE_FILE, errno);
        return 0;
    }
    std::fprintf(
        stderr,
        ASCIIMsg("The tables read before the write were saved to file %s\n",
                 "Die vor dem Schreiben gelesenen Tabellen wurden in der Datei %s gesichert\n"),
        ASCIIPrintable(saved.path).c_str());
    return 1;
}
