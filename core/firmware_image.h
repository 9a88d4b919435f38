// Firmware images: loading an image file into memory and patching the
// router's settings and tables into its patch area as fixed-layout records.
// The file itself is never changed; only the copy in memory is patched.
//
// Image layout relied on (offsets from the image's start):
//   size          at least FIRMWARE_MIN_SIZE bytes
//   0x5FFFC/D     marker bytes 0x24 0x42
//   0x5FFF6       little-endian paragraph number P: the patch area starts
//                 (P - FIRMWARE_PATCH_BASE) * FIRMWARE_PARAGRAPH bytes in
// Records are little-endian except their checksum (high byte first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "messages.h"
#include "records.h"

struct ListObject;

// ------------------------------------------------------------ layout ---

constexpr size_t FIRMWARE_MIN_SIZE = 0x60000;       // bytes
constexpr size_t FIRMWARE_MARKER_OFFSET = 0x5FFFC;  // two marker bytes
constexpr uint8_t FIRMWARE_MARKER_0 = 0x24;
constexpr uint8_t FIRMWARE_MARKER_1 = 0x42;
constexpr size_t FIRMWARE_PATCH_PTR_OFFSET = 0x5FFF6;  // u16 LE paragraph number
constexpr uint16_t FIRMWARE_PATCH_BASE = 0x8000;       // paragraph of the image's start
constexpr size_t FIRMWARE_PARAGRAPH = 16;              // bytes per paragraph

constexpr uint16_t PATCH_MAGIC = 0xBEEF;  // every record's first two bytes (EF BE)
constexpr int PATCH_HEADER_LEN = 10;      // magic, checksum, type, length, index

constexpr uint16_t PATCH_TYPE_ROUTER = 1;
constexpr uint16_t PATCH_TYPE_LINE = 2;
constexpr uint16_t PATCH_TYPE_ROUTE = 3;
constexpr uint16_t PATCH_TYPE_FILTER = 4;

constexpr int PATCH_ROUTER_LEN = 70;  // bytes of each record, header included
constexpr int PATCH_LINE_LEN = 164;
constexpr int PATCH_ROUTE_LEN = 28;
constexpr int PATCH_FILTER_LEN = 32;

constexpr uint16_t PATCH_ROUTER_CONSTANT = 1504;  // router record, offset 22

// The largest image a download can carry: every chunk, the last one (which
// may hold only its offset) included, takes one number of the acknowledged
// layer's 16-bit count, which starts at 1 with the download's connection;
// the 65536th would go out as 0 and never be acknowledged.
constexpr int32_t FIRMWARE_MAX_CHUNKS = 65535;
constexpr int32_t FIRMWARE_MAX_SIZE =
    (FIRMWARE_MAX_CHUNKS - 1) * FW_CHUNK_LEN + (FW_CHUNK_LEN - 1);  // bytes

// Results of firmware_open.
constexpr int FIRMWARE_OPEN_OK = 0;
constexpr int FIRMWARE_OPEN_TOO_SMALL = 1;  // smaller than FIRMWARE_MIN_SIZE
constexpr int FIRMWARE_OPEN_NO_MARKER = 2;  // marker bytes wrong
constexpr int FIRMWARE_OPEN_NO_ROOM = 3;    // patch area outside the image or too small

// Why an image cannot be used (firmware_image_refusal).
enum FirmwareProblem : int32_t {
    FIRMWARE_PROBLEM_NONE = 0,
    FIRMWARE_PROBLEM_SYSTEM = 1,        // the system's reason, an errno value (no such file, no
                                        // permission, a loop of links, a failed read)
    FIRMWARE_PROBLEM_DIRECTORY = 2,     // the name is a directory
    FIRMWARE_PROBLEM_FIFO = 3,          // a FIFO, not a regular file
    FIRMWARE_PROBLEM_DEVICE = 4,        // a device (such as /dev/zero), not a regular file
    FIRMWARE_PROBLEM_NOT_REGULAR = 5,   // anything else but a regular file (a socket)
    FIRMWARE_PROBLEM_TOO_LARGE = 6,     // larger than FIRMWARE_MAX_SIZE
    FIRMWARE_PROBLEM_TOO_SMALL = 7,     // smaller than FIRMWARE_MIN_SIZE
    FIRMWARE_PROBLEM_NO_MARKER = 8,     // the marker bytes are wrong: no firmware image
    FIRMWARE_PROBLEM_NO_ROOM = 9,       // the patch area lies outside or cannot hold the records
    FIRMWARE_PROBLEM_OTHER_USERS = 10,  // another user's file where others may write
};

// The last refusal of file_load_firmware or firmware_do_patch.
struct FirmwareRefusal {
    int32_t problem;  // FirmwareProblem
    int32_t error;    // FIRMWARE_PROBLEM_SYSTEM: the errno value; else 0
};

// ------------------------------------------------------------ records ---

// A loaded image file. The caller owns both blocks (standard free, or
// file_free_firmware).
struct FirmwareImage {
    uint8_t* data;  // the whole file
    int32_t size;   // its length in bytes
};

// Where the patcher writes next.
struct FirmwarePatch {
    FirmwareImage* image;  // the image being patched
    size_t position;       // offset of the next record
};

// ---------------------------------------------------------- functions ---

// The image file for an ISDN mode (0 "fw_1tr6.", otherwise "fw_dss1.") and a
// firmware version, in QORVEL_PATH when it is set, else relative to the
// working directory.
std::string file_firmware_path(int isdn_mode, const char* version);

// Reads the whole file into a new image; null when it is not a regular file,
// cannot be opened or read to its full size, or is larger than
// FIRMWARE_MAX_SIZE (errno EFBIG; nothing of it is read then). Why it was
// refused is kept for firmware_image_refusal.
FirmwareImage* file_load_firmware(const char* path);

// Why the last image was refused by file_load_firmware or firmware_do_patch
// (FIRMWARE_PROBLEM_NONE after one they took), so that a front end can say
// it in the user's terms.
FirmwareRefusal firmware_image_refusal();

// Releases an image and its data; null is ignored.
void file_free_firmware(FirmwareImage* image);

// Appends the router record and the records of the three lists (null: no
// records; line targets without both protocol rows are skipped) to the
// image's patch area. 1 when written; 0, with the image untouched, when the
// image fails the checks or the records would not fit inside it.
int firmware_do_patch(FirmwareImage* image, const RouterSettings* settings, ListObject* lines,
                      ListObject* routes, ListObject* filters);

// Checks the image and that `needed` bytes of records fit from the start of
// its patch area; on FIRMWARE_OPEN_OK the patch is positioned there.
int firmware_open(FirmwarePatch* patch, FirmwareImage* image, size_t needed);
void firmware_close(FirmwarePatch* patch);

// Record writers: each fills, checksums and appends one record at the
// patch's position and returns 1; 0 (nothing written) when the record would
// run past the image's end, or for a line target without both protocol
// rows. `index` counts the records of its type written before.
int firmware_patch_router(FirmwarePatch* patch, const RouterSettings* settings);
int firmware_patch_line(FirmwarePatch* patch, const LineTarget* line, uint16_t index);
int firmware_patch_route(FirmwarePatch* patch, const RouteEntry* route, uint16_t index);
int firmware_patch_filter(FirmwarePatch* patch, const FilterEntry* filter, uint16_t index);

// RFC 1071 checksum of `length` bytes taken as big-endian 16-bit words (an
// odd last byte padded with zero).
uint16_t firmware_checksum(const uint8_t* data, size_t length);

// ------------------------------------------ what a download will change ---

// Whether the image can hold a line target: it has a row of both protocol
// tables (parameters that no definition matches have none).
bool firmware_line_fits(const LineTarget& line);

// The line targets of `lines` (in list order, with their 1-based places)
// that firmware_do_patch leaves out of the image, so that the router will
// no longer hold them: a front end names them, with
// firmware_line_params_text, and asks before the download.
struct LeftOutLine {
    int position;            // 1-based place in the list
    const LineTarget* line;  // the list's own element
};
std::vector<LeftOutLine> firmware_left_out_lines(ListObject* lines);

// A line target's protocols as one line of text for the user: each layer's
// row name, or, where no row matches, its code and the parameters as the
// router reported them ("L2 code=1 blocksize=2048 addr_a=3 addr_b=1
// modulo=8 windowsize=7, L3 t70nl").
std::string firmware_line_params_text(const LineTarget& line);

// Whether a download that carries the tables `sent_*` (as handed to
// interface_firmwaredownload: all null for none, the class object for an
// empty one) erases entries of the tables the router holds (`held_*`, as
// read): the tables sent are empty while the router holds a line target, a
// route, or a filter rule besides one lone default rule. A front end warns
// before the download and saves the tables as read first
// (file_save_emergency, config_file.h), naming where the copy went.
bool firmware_download_erases(ListObject* sent_lines, ListObject* sent_routes,
                              ListObject* sent_filters, ListObject* held_lines,
                              ListObject* held_routes, ListObject* held_filters);
