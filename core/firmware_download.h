// What a firmware download reports besides the engine's codes. The
// download itself (interface_firmwaredownload) is declared in highstate.h.
//
// A download started with interface_firmwaredownload ends in its done
// callback only when the router with the hardware address it was given
// came back under the address asked for and, asked for its state
// afterwards, reports the firmware version that was loaded (a router whose
// answer carries no version, or that does not answer the state query, is
// taken on its announcement alone). Answers of another router that holds
// the address, and of the router still running its old firmware, are not
// taken for the announcement: the wait goes on to its end, and then fails.
#pragma once

// main_error's code for a download whose router came back, but with
// another firmware than the one loaded: the image was not taken. (A router
// that does not come back at all is STATUS_FIRMWARE_FAILED, as before.)
constexpr int STATUS_FIRMWARE_NOT_TAKEN = 8555;

// State queries asked after the announcement before a router that does not
// answer them is taken on its announcement alone.
constexpr int FW_VERIFY_QUERIES = 3;
