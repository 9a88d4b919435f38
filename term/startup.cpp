/*
 * Prepares a run. ASCIIInitConfig reads this host's name, the defaults, the netmask and the config
 * file. It then reads the protocol file and starts the back end with the broadcast address that
 * results. ASCIIBroadcastAddress computes that address and is also used when a router is opened.
 * ASCII_get_firmware_list lists the image versions in one of two firmware directories.
 */
#include "startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "defaults_file.h"
#include "firmware_list.h"
#include "globals.h"
#include "highstate.h"
#include "host.h"
#include "notices.h"
#include "myutil.h"
#include "netmask_probe.h"
#include "printable.h"
#include "protocols.h"
#include "record_defaults.h"
#include "records.h"
#include "safe_file.h"
#include "textfile.h"
#include "texts.h"

namespace {
constexpr size_t HOSTNAME_SIZE = 61;  // this host's name: 60 bytes and the terminator
}

uint32_t ASCIIBroadcastAddress(uint32_t address, uint32_t netmask)
{
    // With no address or netmask known, the all-ones broadcast is used.
    if (address == 0 || netmask == 0)
        return 0xFFFFFFFFu;
    // Sets every host bit; a netmask of 0xFFFFFF00 turns the low 8 bits to ones.
    return address | ~netmask;
}

void ASCIIInitConfig()
{
    file_echo_errors = 1;
    int resolving = 1;

    char hostname[HOSTNAME_SIZE] = "";
    myutil_get_my_hostname(hostname, sizeof hostname);
    myutil_fill_default_structs();
    helpfunc_get_netmask(&router_defaults);

    uint32_t address = myutil_get_host_addr(hostname);
    uint32_t netmask = myutil_get_host_addr(router_defaults.netmask);
    // The config file may overwrite the address, netmask and resolving flag given so far.
    file_read_config_file(&address, &netmask, &resolving);
    const std::string defaults = file_data_path(DEFAULTS_FILE);
    if (safe_file_read_refusal(defaults.c_str()) == SAFE_OTHER_USERS_FILE)
        std::fprintf(stderr, ASCIIMsg("Warning: %s not read%s\n", "Warnung: %s nicht gelesen%s\n"),
                     ASCIIPrintable(defaults).c_str(), ASCIIFileReason(defaults.c_str()).c_str());
    myutil_set_config(address, netmask, resolving);
    // Computed from the values after the config file, and passed to highstate_init below.
    uint32_t broadcast = ASCIIBroadcastAddress(address, netmask);

    int line = 0;
    int column = 0;
    // A 0 return means the protocol file failed, and line and column say where.
    if (file_read_protocols(&line, &column) == 0) {
        std::fflush(stdout);
        // A file that could not be read at all has its reason said.
        const std::string reason =
            column == 0 ? ASCIIFileReason(file_data_path(PROTO_FILE).c_str()) : std::string();
        std::printf(ASCIIMsg("syntax error in protocol file: line: %d column: %d%s\n",
                             "Fehler beim Lesen der Protokoll Datei: Zeile: %d Spalte: %d%s\n"),
                    line, column, reason.c_str());
        std::exit(1);
    }
    // The run cannot go on without the back end, so a nonzero return ends it with status 1.
    if (highstate_init(main_error, broadcast) != 0) {
        std::fputs(
            ASCIIMsg("Error: Port in use. Can not connect to Router\n",
                     "Fehler: Port belegt. Verbindung zum Router kann nicht aufgebeut werden\n"),
            stderr);
        std::exit(1);
    }
}

std::vector<std::string> ASCII_get_firmware_list(int mode)
{
    std::vector<std::string> versions;
    // Any mode other than 0 or 1 gives an empty list.
    if (mode != 0 && mode != 1)
        return versions;
    char** names = nullptr;
    int count = helpfunc_scandir(firmware_list_prefix(mode), &names);
    if (names == nullptr)
        return versions;
    // Stops at count, at FIRMWARE_LIST_MAX or at a null name. It keeps names of 1 to FIRMWARE_LEN
    // characters, up to ASCII_MAX_FIRMWARE of them.
    for (int i = 0; i < count && i < FIRMWARE_LIST_MAX && names[i] != nullptr; ++i) {
        size_t length = std::strlen(names[i]);
        // A version that a router record cannot hold whole would name
        // another image after the patch.
        if (length > 0 && length <= static_cast<size_t>(FIRMWARE_LEN) &&
            versions.size() < static_cast<size_t>(ASCII_MAX_FIRMWARE))
            versions.emplace_back(names[i]);
    }
    for (int i = 0; i <= FIRMWARE_LIST_MAX && names[i] != nullptr; ++i)
        std::free(names[i]);
    std::free(names);
    return versions;
}
