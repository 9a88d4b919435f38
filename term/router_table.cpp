/*
 * Keeps the scan's router table in parallel global arrays counted by ASCIINbR, appending answers
 * that are not repeats and finding entries that share a nonzero address.
 */
#include "router_table.h"

#include <cstring>

#include "globals.h"
#include "records.h"
#include "texts.h"

void ASCIITakeScanAnswer(const ScanAnswer& answer)
{
    for (int i = 0; i < ASCIINbR; ++i) {
        // A match needs the same address and, unless that address is 0, the same hardware address;
        // so a second router at address 0 is dropped whatever its hardware.
        if (ASCIIRouterIPs[i] == answer.router_ip &&
            (answer.router_ip == 0 || std::memcmp(ASCIIRouterHWs[i], answer.hw, 6) == 0))
            return;
    }
    // Once the table is full, further answers are dropped without a word.
    if (ASCIINbR >= ASCII_MAX_ROUTERS)
        return;
    int i = ASCIINbR++;
    ASCIIRouterIPs[i] = answer.router_ip;
    std::memcpy(ASCIIRouterHWs[i], answer.hw, 6);
    ASCIIRouterHWs[i][6] = 0;
    ASCIIRouterExc[i] = answer.holder_ip;
}

std::vector<int> ASCIISharingAddress(int i)
{
    std::vector<int> entries;
    // Entries at address 0 are never reported as sharing.
    if (i < 0 || i >= ASCIINbR || ASCIIRouterIPs[i] == 0)
        return entries;
    for (int k = 0; k < ASCIINbR; ++k) {
        if (ASCIIRouterIPs[k] == ASCIIRouterIPs[i])
            entries.push_back(k);
    }
    // Entry i always matches itself, so one entry means no other router shares its address.
    if (entries.size() < 2)
        entries.clear();
    return entries;
}

std::string ASCIISharedMark(int i)
{
    return ASCIISharingAddress(i).empty() ? std::string() : ASCIIText(ASCII_T_SAME_ADDRESS_MARK);
}
