// What a firmware download reports besides the engine's codes. The
// download itself (interface_firmwaredownload) is declared in highstate.h.
//
// A download started with interface_firmwaredownload ends in its done
// callback only when the router with the hardware address it was given
// came back under the address asked for and, asked for its state
// afterwards, reports the firmware version, the D-channel protocol and the
// permanent-connection type that were loaded (a router whose answer carries
// no version, or that does not answer the state query, is taken on its
// announcement alone). Answers of another router that holds the address are
// not taken for the announcement: the wait goes on to its end, and then
// fails. The router loaded that reports other settings (it restarted with
// its old image) ends the download at once, with STATUS_FIRMWARE_NOT_TAKEN,
// at the end of the state query that found it.
#pragma once

#include "records.h"

// main_error's code for a download whose router came back, but with
// another firmware or other settings than those loaded: the image was not
// taken. (A router
// that does not come back at all is STATUS_FIRMWARE_FAILED, as before.)
constexpr int STATUS_FIRMWARE_NOT_TAKEN = 8555;

// State queries asked after the announcement before a router that does not
// answer them is taken on its announcement alone.
constexpr int FW_VERIFY_QUERIES = 3;

// After a download of interface_firmwaredownload failed with
// STATUS_FIRMWARE_NOT_TAKEN: 1, with *state (when given) the router's last
// answer to the state query at the address asked for, which shows what it
// runs; 0 when no such answer came since that download was started.
int firmware_download_other_answer(RouterState* state);
