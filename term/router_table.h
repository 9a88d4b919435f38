// The table of the routers a scan found (globals: ASCIIRouterIPs, ...):
// taking an answer into it, and the routers in it that share an address.
#pragma once

#include <string>
#include <vector>

struct ScanAnswer;

// Takes one scan answer into the router table. A router answers each of the
// scan's requests; a repeated answer adds nothing. Routers without
// configuration all answer at address 0 and only the first is kept (a
// download reaches it by its hardware address); but two routers that answer
// under one address are both kept, so that the list shows them.
void ASCIITakeScanAnswer(const ScanAnswer& answer);

// The entries (0-based) of the routers that answer at entry i's address,
// in table order, when more than one does; empty otherwise.
std::vector<int> ASCIISharingAddress(int i);

// The mark behind a list line of such a router ("" for any other).
std::string ASCIISharedMark(int i);
