// Firmware download: the image, patched with the router's configuration, is
// asked for by hardware address, sent in acknowledged chunks, started, and
// the operation ends with the router's announcement under its new address.
// With tables the open router is reset to its unconfigured state first.
// A download started with the configuration also checks that the router
// that announced itself is the one loaded, and that it runs the new image.
#include "firmware_download.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine.h"
#include "highstate.h"
#include "firmware_image.h"
#include "lowstate.h"
#include "messages.h"
#include "myutil.h"
#include "udp.h"

constexpr int FW_REPLY_TICKS = 40;    // error 13 on the 41st tick without FW_DOWNLOAD_REPLY
constexpr int FW_RESTART_TICKS = 80;  // error 13 on the 81st tick without the announcement

void highstate_firmware_send_chunk(uint32_t destination);
void highstate_firmware_start(uint32_t destination);
void highstate_firmware_timeout();
void highstate_restart_timeout();
void interface_reset_done(ScanAnswer* answer);

// The image being (or last) downloaded, and the offset of its next chunk.
FirmwareImage* down_firmware = nullptr;
uint32_t send_byte = 0;

namespace {

// The last percentage reported, for the whole run: a percentage is reported
// only when it differs from it.
int last_percent = -1;

// The download request, kept to be sent again while its reply is awaited.
uint8_t request_payload[FW_DOWNLOAD_REQUEST_LEN];
int request_length = 0;

// Scans made since the start command: from the second on, the start command
// goes again first, in case the router never had it.
int restart_scans = 0;

void fw_request_again();

void send_fw_request()
{
    lowstate_send(highstate.broadcast_addr, FW_DOWNLOAD_REQUEST, request_payload, request_length, 0,
                  nullptr);
}

// The request and its reply are unnumbered, so either may be lost; the
// router does the same with a second request before any chunk has come.
void fw_request_again()
{
    highstate.rescan_timer = HIGHSTATE_NO_TIMER;
    if (highstate.state != HIGHSTATE_FW_REQUESTED)
        return;
    // Set before the request leaves: a failed send ends the wait and stops it.
    highstate.rescan_timer = udp_start_timer(fw_request_again, HIGHSTATE_REASK_TICKS);
    send_fw_request();
}

// What the download needs once the reset router is back.
struct PendingDownload {
    FirmwareImage* image;      // patched, not yet handed to the download
    uint32_t address;          // the address the router is to use
    ScanCallback done;         // the download's completion callback
    PercentCallback progress;  // may be null
};
PendingDownload pending = {};

void drop_pending()
{
    file_free_firmware(pending.image);
    pending = PendingDownload{};
}

// The acknowledgement of a chunk: the next chunk goes to whoever acknowledged.
void chunk_acked(uint32_t sender, uint16_t, uint16_t, const uint8_t*, int)
{
    if (highstate.state == HIGHSTATE_FW_SENDING)
        highstate_firmware_send_chunk(sender);
}

void last_chunk_acked(uint32_t sender, uint16_t, uint16_t, const uint8_t*, int)
{
    if (highstate.state == HIGHSTATE_FW_SENDING)
        highstate_firmware_start(sender);
}

// Single-precision quotient, double-precision product, cut towards zero.
int percent_sent(uint32_t sent, int32_t size)
{
    float q = static_cast<float>(sent) / static_cast<float>(static_cast<uint32_t>(size));
    return static_cast<int>(static_cast<double>(q) * 100.0);
}

// ------------------------------------------- is it the router, loaded? ---
//
// An answer under the awaited address is no proof: another router may hold
// the address already, and the router loaded may have restarted with its
// old image. The announcement is taken only from the hardware address
// loaded, under the address asked for, and then only once the router
// reports the new version; an announcement of another router lets the wait
// go on, within the time the start command left. The router loaded that
// reports other settings has restarted without the image (it answers
// nothing while it loads one, and nothing brings the image back once it has
// restarted): that is said at once, at the end of the state query, so that
// an answer of the router loaded beside another router's at the same
// address still counts.

struct Verification {
    bool active;                     // a download of interface_firmwaredownload runs
    uint8_t hw[6];                   // the router loaded
    uint32_t address;                // the address asked for
    char version[FIRMWARE_LEN + 1];  // the version loaded
    int32_t isdn_mode;               // the D-channel protocol loaded
    int32_t line_type;               // the permanent-connection type loaded
    ScanCallback done;               // the caller's completion
    ScanAnswer answer;               // the announcement being checked
    uint32_t restart_addr;           // where the start command went
    uint32_t deadline;               // fine clock: the end of the restart's wait
    int queries;                     // state queries asked for this announcement
    bool other_now;                  // the running query got an answer with other settings
    bool other_firmware;             // the router answered with other settings
    RouterState other;               // ... this answer, the last such one
};
Verification verify = {};

void announced(ScanAnswer* answer);
void state_answered(RouterState* state);

void verification_failed(int code)
{
    verify.active = false;
    highstate_stop_timer(&highstate.window_timer);
    highstate_drop_operation();
    if (highstate.error_fn != nullptr)
        highstate.error_fn(code);
}

// The code of a wait that ended without the router loaded.
int failure_code()
{
    return verify.other_firmware ? STATUS_FIRMWARE_NOT_TAKEN : STATUS_FIRMWARE_FAILED;
}

// Back to awaiting the announcement, for what is left of the restart's time.
void wait_again()
{
    highstate_stop_timer(&highstate.window_timer);
    highstate_clear_next();
    const int32_t left = static_cast<int32_t>(verify.deadline - udp_fine_clock());
    if (left <= 0) {
        verification_failed(failure_code());
        return;
    }
    ++highstate.serial;
    highstate.state = HIGHSTATE_FW_RESTARTING;
    highstate.target_addr = verify.restart_addr;
    highstate.next.announce = announced;
    highstate_stop_timer(&highstate.op_timer);
    // A timer of N ticks fires on the (N+1)-th: on the first tick at or
    // after the deadline, as the start command's own timer would have.
    const int ticks = (left + UDP_FINE_PER_TICK - 1) / UDP_FINE_PER_TICK - 1;
    highstate.op_timer = udp_start_timer(highstate_restart_timeout, ticks > 0 ? ticks : 0);
    highstate_stop_timer(&highstate.rescan_timer);
    highstate.rescan_timer = udp_start_timer(highstate_restart_scan, HIGHSTATE_RESCAN_TICKS);
}

void loaded()
{
    verify.active = false;
    highstate_stop_timer(&highstate.window_timer);
    highstate_clear_next();
    ScanAnswer answer = verify.answer;
    if (verify.done != nullptr)
        verify.done(&answer);
}

void ask_state()
{
    ++verify.queries;
    verify.other_now = false;
    highstate_get_router_states(state_answered);
}

void announced(ScanAnswer* answer)
{
    if (!verify.active || answer == nullptr)
        return;
    if (std::memcmp(answer->hw, verify.hw, sizeof verify.hw) != 0 ||
        answer->router_ip != verify.address) {
        wait_again();
        return;
    }
    verify.answer = *answer;
    verify.queries = 0;
    ask_state();
}

void state_answered(RouterState* state)
{
    if (!verify.active || state == nullptr)
        return;
    if (state->status != 0) {
        // Only answers with other settings came: the image was not taken.
        if (verify.other_now) {
            verification_failed(STATUS_FIRMWARE_NOT_TAKEN);
            return;
        }
        // The router did not answer: asked again, then taken on its word.
        if (verify.queries < FW_VERIFY_QUERIES)
            ask_state();
        else
            loaded();
        return;
    }
    if (state->router_ip != verify.address)
        return;
    // A router whose answer carries no version cannot tell; its
    // announcement stands. Otherwise every setting the image carries that
    // the router reports must be the one loaded: a router that restarted
    // with its old image may run the same version.
    if (state->firmware[0] == '\0' ||
        (std::strncmp(state->firmware, verify.version, sizeof state->firmware) == 0 &&
         state->isdn_mode == verify.isdn_mode && state->line_type == verify.line_type)) {
        loaded();
        return;
    }
    verify.other_firmware = true;
    verify.other_now = true;
    verify.other = *state;
}

}  // namespace

int firmware_download_other_answer(RouterState* state)
{
    if (!verify.other_firmware)
        return 0;
    if (state != nullptr)
        *state = verify.other;
    return 1;
}

int highstate_firmware_download(ScanCallback done, FirmwareImage* image, const uint8_t* hwaddr,
                                uint32_t address, PercentCallback progress)
{
    // An image past the chunks' numbers would end half-sent: nothing leaves.
    if (image == nullptr || hwaddr == nullptr || image->size < 0 || image->size > FIRMWARE_MAX_SIZE)
        return 0;
    if (down_firmware != image)
        file_free_firmware(down_firmware);
    down_firmware = image;
    send_byte = 0;

    // The download replaces whatever ran, the registration included: a
    // router that was open no longer holds the acknowledged layer, and no
    // timer of an earlier operation acts on this one.
    if (highstate.router_addr != 0)
        lowstate_set_connect_state(0, 1, 0);
    highstate_drop_operation();
    ++highstate.serial;

    highstate.target_addr = address;
    highstate.next.fw_reply = highstate_firmware_send_chunk;
    highstate.done.announce = done;
    highstate.progress_fn = progress;
    highstate.state = HIGHSTATE_FW_REQUESTED;
    highstate.op_timer = udp_start_timer(highstate_firmware_timeout, FW_REPLY_TICKS);

    request_length =
        msg_pack_fw_download_request(request_payload, sizeof request_payload, hwaddr, address);
    highstate.rescan_timer = udp_start_timer(fw_request_again, HIGHSTATE_REASK_TICKS);
    send_fw_request();
    return 0;
}

void highstate_firmware_send_chunk(uint32_t destination)
{
    FirmwareImage* image = down_firmware;
    if (image == nullptr)
        return;
    uint32_t size = static_cast<uint32_t>(image->size);
    uint32_t left = send_byte < size ? size - send_byte : 0;
    uint8_t payload[FW_DATA_MAX_LEN];

    if (left >= static_cast<uint32_t>(FW_CHUNK_LEN)) {
        int n = msg_pack_fw_data(payload, sizeof payload, send_byte, image->data + send_byte,
                                 FW_CHUNK_LEN);
        send_byte += FW_CHUNK_LEN;
        int percent = percent_sent(send_byte, image->size);
        if (highstate.progress_fn != nullptr && percent != last_percent) {
            last_percent = percent;
            highstate.progress_fn(percent);
        }
        lowstate_send(destination, FW_DATA, payload, n, 1, chunk_acked);
        return;
    }

    // The rest, possibly nothing: an image of whole chunks ends with a
    // chunk that carries only its offset.
    int n = msg_pack_fw_data(payload, sizeof payload, send_byte,
                             left > 0 ? image->data + send_byte : nullptr, static_cast<int>(left));
    send_byte = size;
    if (highstate.progress_fn != nullptr)
        highstate.progress_fn(100);
    lowstate_send(destination, FW_DATA, payload, n, 1, last_chunk_acked);
}

void highstate_firmware_start(uint32_t destination)
{
    highstate_clear_next();
    highstate.next.announce = highstate.done.announce;
    highstate.done.announce = nullptr;
    highstate.state = HIGHSTATE_FW_RESTARTING;
    highstate.target_addr = destination;
    highstate_stop_timer(&highstate.op_timer);
    highstate.op_timer = udp_start_timer(highstate_restart_timeout, FW_RESTART_TICKS);
    // The router announces itself only once, unasked; should that datagram be
    // lost, it is found as the reset finds its router, by asking.
    highstate_stop_timer(&highstate.rescan_timer);
    highstate.rescan_timer = udp_start_timer(highstate_restart_scan, HIGHSTATE_RESCAN_TICKS);
    restart_scans = 0;
    verify.restart_addr = destination;
    verify.deadline = udp_fine_clock() + uint32_t(FW_RESTART_TICKS + 1) * UDP_FINE_PER_TICK;
    lowstate_send(destination, FW_START, nullptr, 0, 0, nullptr);
}

void highstate_restart_scan()
{
    highstate.rescan_timer = HIGHSTATE_NO_TIMER;
    if (highstate.state != HIGHSTATE_FW_RESTARTING)
        return;
    // Set before the scan leaves: a failed send ends the wait and stops it.
    highstate.rescan_timer = udp_start_timer(highstate_restart_scan, HIGHSTATE_RESCAN_TICKS);
    // The start command is unnumbered: a router still silent after a scan
    // may never have had it. A router that restarted already ignores it.
    if (restart_scans++ > 0 &&
        lowstate_send(highstate.target_addr, FW_START, nullptr, 0, 0, nullptr) < 0) {
        return;
    }
    lowstate_send(highstate.broadcast_addr, SCAN_REQUEST, nullptr, 0, 0, nullptr);
}

void highstate_firmware_timeout()
{
    // The slot is free once its timer has fired.
    highstate.op_timer = HIGHSTATE_NO_TIMER;
    if (highstate.state == HIGHSTATE_FW_REQUESTED)
        highstate_protocol_error(0, STATUS_FIRMWARE_FAILED);
}

void highstate_restart_timeout()
{
    highstate.op_timer = HIGHSTATE_NO_TIMER;
    if (highstate.state != HIGHSTATE_FW_RESTARTING)
        return;
    if (verify.active && highstate.next.announce == announced) {
        verification_failed(failure_code());
        return;
    }
    highstate_protocol_error(0, STATUS_FIRMWARE_FAILED);
}

void interface_reset_done(ScanAnswer* answer)
{
    PendingDownload go = pending;
    pending = PendingDownload{};
    if (go.image == nullptr || answer == nullptr)
        return;
    highstate_firmware_download(go.done, go.image, answer->hw, go.address, go.progress);
}

int interface_firmwaredownload(const uint8_t* hwaddr, const RouterSettings* settings,
                               ListObject* lines, ListObject* routes, ListObject* filters,
                               ScanCallback done, PercentCallback progress)
{
    if (hwaddr == nullptr || settings == nullptr)
        return 0;
    // An image kept for a reset that never came back is of no use now.
    drop_pending();

    verify = Verification{};
    uint32_t address = myutil_get_host_addr(settings->name);
    std::string path = file_firmware_path(settings->isdn_mode, settings->firmware);
    FirmwareImage* image = file_load_firmware(path.c_str());
    if (image == nullptr)
        return 0;
    if (!firmware_do_patch(image, settings, lines, routes, filters)) {
        file_free_firmware(image);
        return 0;
    }

    verify.active = true;
    std::memcpy(verify.hw, hwaddr, sizeof verify.hw);
    verify.address = address;
    // A settings record may arrive with its version filling the array.
    myutil_copy_text(
        verify.version,
        std::string(settings->firmware, strnlen(settings->firmware, FIRMWARE_LEN)).c_str());
    verify.isdn_mode = settings->isdn_mode;
    verify.line_type = settings->line_type;
    verify.done = done;
    if (lines == nullptr && routes == nullptr && filters == nullptr) {
        highstate_firmware_download(announced, image, hwaddr, address, progress);
        return 1;
    }

    // The tables go in with the image, so the router drops its own first.
    pending = PendingDownload{image, address, announced, progress};
    uint32_t serial = highstate.serial;
    if (!highstate_reset_router(interface_reset_done, hwaddr)) {
        drop_pending();
        return 0;
    }
    // A reset whose request could not be sent has ended already, its failure
    // reported; the image waits for nothing then. (The error callback may
    // have started a download of its own: its image is not ours to drop.)
    bool waiting = highstate.state == HIGHSTATE_RESETTING && highstate.serial == serial + 1;
    if (!waiting && pending.image == image)
        drop_pending();
    return 1;
}
