// Loading firmware images and patching the configuration records into them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "firmware_fixture.h"
#include "firmware_image.h"
#include "list.h"
#include "myutil.h"
#include "record_defaults.h"
#include "temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Hands each image to file_free_firmware when the ImagePtr goes out of scope, so an ASSERT that
// returns early in a test still releases the image.
struct ImageDeleter {
    void operator()(FirmwareImage* image) const { file_free_firmware(image); }
};
using ImagePtr = std::unique_ptr<FirmwareImage, ImageDeleter>;

// An image in memory with the fixture's bytes.
ImagePtr make_image(const Bytes& bytes)
{
    // The struct and its data are two separate malloc blocks; the image keeps its own copy of the
    // bytes, so a test can patch it and still compare against the vector it came from.
    auto* image = static_cast<FirmwareImage*>(std::malloc(sizeof(FirmwareImage)));
    image->data = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(image->data, bytes.data(), bytes.size());
    image->size = static_cast<int32_t>(bytes.size());
    return ImagePtr(image);
}

// Copies exactly image->size bytes into a vector, so a whole image can be compared with EXPECT_EQ
// and a mismatch is printed.
Bytes image_bytes(const FirmwareImage* image)
{
    return Bytes(image->data, image->data + image->size);
}

// The RFC 1071 sum, written apart from the patcher: a record whose checksum
// is right sums, checksum included, to 0xFFFF.
uint16_t ones_complement_sum(const uint8_t* p, size_t n)
{
    // Adds the bytes as 16-bit words, high byte first, in a 64-bit total, then folds carries back
    // in until the total fits 16 bits. For FFFF + 0001 = 0x10000, one fold gives 0x0000 + 0x1 =
    // 0x0001. It returns the sum itself, not its complement.
    uint64_t sum = 0;
    for (size_t i = 0; i < n; i += 2)
        sum += (uint64_t{p[i]} << 8) + (i + 1 < n ? p[i + 1] : 0);
    while (sum > 0xFFFF)
        sum = (sum >> 16) + (sum & 0xFFFF);
    return static_cast<uint16_t>(sum);
}

// Its values 1500, 3, 1, 8 and 7 reappear in kLineRecord's layer 2 block, with 1500 stored
// little-endian as DC 05.
Proto2Def row_x75 = {"x75", 1, nullptr, 1500, 3, 1, 8, 7};
// The words 0x0102 and 0x0A0B (little-endian, as 02 01 and 0B 0A) and the byte 8 reappear in
// kLineRecord's layer 3 block.
Proto3Def row_t70 = {"t70nl", 1, nullptr, {0x0102, 0, 0, 0, 0, 0x0A0B}, 8};

RouterSettings sample_settings()
{
    RouterSettings s{};
    myutil_copy_text(s.name, "10.0.0.1");
    myutil_copy_text(s.netmask, "255.255.255.0");
    myutil_copy_text(s.phone, "0891234");
    s.isdn_mode = 1;
    myutil_copy_text(s.firmware, "2.05");
    s.line_type = 1;
    myutil_copy_text(s.password, "geheim");
    s.exclusive = 1;
    return s;
}

// Each line record carries the host. The bundling value decides the record's last field: 1 is
// written as 02 00 02 00 (two channels) and 0 as 01 00 01 00. A timeout of 20 appears as 0x14.
LineTarget sample_line(const char* host, int bundling)
{
    LineTarget t{};
    myutil_copy_text(t.host, host);
    myutil_copy_text(t.phone, "0891");
    t.proto2_code = 1;
    t.proto2 = &row_x75;
    t.proto3_code = 1;
    t.proto3 = &row_t70;
    t.timeout = 20;
    t.compression = 1;
    t.bundling = bundling;
    myutil_copy_text(t.send_pair, "bob/pw");
    myutil_copy_text(t.receive_pair, "alice/secret");
    return t;
}

// Puts a copy of the element in myutil_malloc memory, so the list holds its own element and not a
// pointer to the caller's local.
template <typename T>
void append_copy(ListObject* list, const T& element)
{
    auto* copy = static_cast<T*>(myutil_malloc(sizeof(T)));
    *copy = element;
    list->ops->list_append(list, copy);
}

// Destroys the list through its own operations table, matching how it was created.
struct ListDeleter {
    void operator()(ListObject* list) const { list->ops->list_destroy(list); }
};
using ListPtr = std::unique_ptr<ListObject, ListDeleter>;

// Resets the process-wide configuration, the list module and the data-directory variable before
// each test.
class FirmwareImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        myutil_set_config(0x0A000063u, 0xFFFFFF00u, 0);  // this station: 10.0.0.99
        list_init();
        unsetenv("QORVEL_PATH");
    }
    // A test that sets QORVEL_PATH would otherwise leave it set for every later test in the
    // process.
    void TearDown() override { unsetenv("QORVEL_PATH"); }
};

// ---------------------------------------------------------- file names ---

TEST_F(FirmwareImageTest, FileNameFromModeVersionAndDataDirectory)
{
    // Each case gives the data directory, the mode and the version, and the path
    // file_firmware_path is expected to build from them.
    struct Case {
        const char* dir;  // null: QORVEL_PATH unset
        int mode;
        const char* version;
        std::string want;
    } cases[] = {
        {nullptr, 0, "", "fw_1tr6."},
        {nullptr, 1, "2.05", "fw_dss1.2.05"},
        {nullptr, 7, "2.05", "fw_dss1.2.05"},
        {"/opt/data", 0, "1.0", "/opt/data/fw_1tr6.1.0"},
        {"", 1, "2.05", "fw_dss1.2.05"},                    // an empty value names no directory
        {nullptr, 0, "1234567890AB", "fw_1tr6.123456789"},  // no more than a settings text
    };
    // Each case sets or clears the variable itself, because setenv persists from one case into the
    // next.
    for (const Case& c : cases) {
        if (c.dir != nullptr)
            setenv("QORVEL_PATH", c.dir, 1);
        else
            unsetenv("QORVEL_PATH");
        // Mode 0 gives fw_1tr6, and both 1 and 7 give fw_dss1. A twelve-character version keeps
        // only nine characters. An empty directory value is treated like an unset one.
        EXPECT_EQ(file_firmware_path(c.mode, c.version), c.want);
    }
}

// Builds a directory path of more than 400 characters, which must come back whole in the file name
// and load. Then it uses an 8001-character path, which the loader must refuse.
TEST_F(FirmwareImageTest, LongDataDirectoryIsNeitherCutNorOverrun)
{
    TempDir tmp("fwimage");
    std::string dir = tmp.path();
    // Each step adds 17 characters and creates that directory, so the firmware file can be written
    // at the deepest level.
    while (dir.size() < 400) {
        dir += "/d123456789abcdef";
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    }
    ASSERT_NE(firmware_fixture_write(dir, 1, "2.05"), "");
    setenv("QORVEL_PATH", dir.c_str(), 1);
    std::string path = file_firmware_path(1, "2.05");
    EXPECT_EQ(path, dir + "/fw_dss1.2.05");
    ImagePtr image(file_load_firmware(path.c_str()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size, static_cast<int32_t>(FW_FIXTURE_SIZE));

    // Longer than any path the system takes: refused, not overrun.
    std::string huge(8000, 'x');
    // Sets a directory path far beyond what the system accepts. A null result means the name was
    // neither cut short to some shorter file nor written past a buffer.
    setenv("QORVEL_PATH", ("/" + huge).c_str(), 1);
    EXPECT_EQ(file_load_firmware(file_firmware_path(0, "1").c_str()), nullptr);
}

// -------------------------------------------------------------- loading ---

TEST_F(FirmwareImageTest, LoadsTheWholeFile)
{
    // The 123 bytes past the fixture's size check that the loader reads the file to its end rather
    // than a fixed amount.
    TempDir tmp("fwimage");
    FirmwareFixtureLayout layout;
    layout.size = FW_FIXTURE_SIZE + 123;
    std::string path = firmware_fixture_write(tmp.path(), 0, "3.1", layout);
    ASSERT_NE(path, "");
    ImagePtr image(file_load_firmware(path.c_str()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image_bytes(image.get()), firmware_fixture_bytes(layout));
}

// Four paths must all fail: a missing file, a directory, a FIFO and a sparse file of 2^31 bytes.
// Opening a FIFO for reading can block, so this also checks that the loader does not wait on it.
TEST_F(FirmwareImageTest, RefusesWhatIsNoImageFile)
{
    TempDir tmp("fwimage");
    const std::string fifo = tmp.path() + "/fw_1tr6.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Larger than an image's 32-bit size holds; sparse, so it costs nothing.
    const std::string big = tmp.path() + "/fw_1tr6.big";
    int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // 2^31 is one more than INT32_MAX, so the size cannot fit the image's int32_t size field.
    ASSERT_EQ(ftruncate(fd, off_t{1} << 31), 0);
    close(fd);
    const std::string cases[] = {tmp.path() + "/fw_1tr6.none", tmp.path(), fifo, big};
    for (const std::string& path : cases)
        EXPECT_EQ(file_load_firmware(path.c_str()), nullptr) << path;  // and no hang on the FIFO
}

// Every chunk takes a 16-bit number from 1: an image of more than 65535
// chunks cannot be sent, so it is not even read (the files are sparse).
TEST_F(FirmwareImageTest, ImagesPastTheLastChunkNumberAreNotRead)
{
    // 65534 * 500 + 499 = 32,767,499 bytes is 65534 full chunks plus a 499-byte chunk, which is
    // 65535 numbers. 65535 * 500 = 32,767,500 bytes adds an empty last chunk, which is 65536
    // numbers. So the limit falls between these two sizes.
    TempDir tmp("fwimage");
    struct Case {
        off_t size;
        bool loads;
    } cases[] = {
        {off_t{65534} * 500 + 499, true},  // 65535 chunks, the last of 499 bytes
        {off_t{65535} * 500, false},       // 65535 full chunks and the empty last one
        {off_t{1} << 30, false},
        {INT32_MAX, false},
    };
    for (const Case& c : cases) {
        const std::string path = tmp.path() + "/fw_1tr6." + std::to_string(c.size);
        int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, c.size), 0);
        close(fd);
        // Cleared so that the EFBIG check sees only what this load set.
        errno = 0;
        ImagePtr image(file_load_firmware(path.c_str()));
        EXPECT_EQ(image != nullptr, c.loads) << c.size;
        if (!c.loads) {
            EXPECT_EQ(errno, EFBIG) << c.size;
        }
        // Removes each sparse file before the next case creates the next one.
        unlink(path.c_str());
    }
}

// A zero-byte file is a valid load with size 0, but it has no patch area, so firmware_do_patch
// reports 0.
TEST_F(FirmwareImageTest, EmptyFileLoadsButCannotBePatched)
{
    TempDir tmp("fwimage");
    FirmwareFixtureLayout layout;
    layout.size = 0;
    std::string path = firmware_fixture_write(tmp.path(), 0, "0", layout);
    ImagePtr image(file_load_firmware(path.c_str()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size, 0);
    RouterSettings s = sample_settings();
    EXPECT_EQ(firmware_do_patch(image.get(), &s, nullptr, nullptr, nullptr), 0);
}

// ----------------------------------------------------- the patch area ---

TEST_F(FirmwareImageTest, OpenChecksSizeMarkerAndRoom)
{
    // paragraph is the value the fixture stores for the area's place, and marker decides whether
    // the fixture's marker is correct. needed is the room asked for, and position is where the
    // area should start on success.
    struct Case {
        const char* name;
        size_t size;
        uint16_t paragraph;
        bool marker;
        size_t needed;
        int want;
        size_t position;
    } cases[] = {
        {"smallest image", FW_FIXTURE_SIZE, 0x8000, true, 70, FIRMWARE_OPEN_OK, 0},
        {"one paragraph in", FW_FIXTURE_SIZE, 0x8001, true, 70, FIRMWARE_OPEN_OK, 16},
        {"one byte short", FW_FIXTURE_SIZE - 1, 0x8000, true, 70, FIRMWARE_OPEN_TOO_SMALL, 0},
        {"wrong marker", FW_FIXTURE_SIZE, 0x8000, false, 70, FIRMWARE_OPEN_NO_MARKER, 0},
        {"below the base", FW_FIXTURE_SIZE, 0x7FFF, true, 70, FIRMWARE_OPEN_NO_ROOM, 0},
        {"area past the end", FW_FIXTURE_SIZE, 0xFFFF, true, 0, FIRMWARE_OPEN_NO_ROOM, 0},
        {"ends at the end", FW_FIXTURE_SIZE + 70, 0xE000, true, 70, FIRMWARE_OPEN_OK, 0x60000},
        {"one byte too far", FW_FIXTURE_SIZE + 69, 0xE000, true, 70, FIRMWARE_OPEN_NO_ROOM, 0},
    };
    // The position follows from the paragraph: (paragraph - 0x8000) * 16. So 0x8000 gives 0,
    // 0x8001 gives 16 and 0xE000 gives 0x60000. 0x7FFF lies below the base. 0xFFFF gives 0x7FFF0,
    // past the image even with nothing needed. A 70-byte area at 0x60000 must end no later than
    // the image's last byte.
    for (const Case& c : cases) {
        FirmwareFixtureLayout layout;
        layout.size = c.size;
        layout.paragraph = c.paragraph;
        layout.marker = c.marker;
        ImagePtr image = make_image(firmware_fixture_bytes(layout));
        FirmwarePatch patch;
        // Position is checked only on FIRMWARE_OPEN_OK; after a refusal it is not looked at.
        EXPECT_EQ(firmware_open(&patch, image.get(), c.needed), c.want) << c.name;
        if (c.want == FIRMWARE_OPEN_OK) {
            EXPECT_EQ(patch.position, c.position) << c.name;
        }
        // Closed after every case, refused ones included.
        firmware_close(&patch);
    }
}

TEST_F(FirmwareImageTest, PatchLandsAtTheAreaOrLeavesTheImageUntouched)
{
    LineTarget line = sample_line("10.0.0.7", 0);
    RouteEntry route{};
    myutil_copy_text(route.mask, "255.0.0.0");
    ListPtr lines(listhelp_new_line_list());
    append_copy(lines.get(), line);
    ListPtr routes(listhelp_new_route_list());
    append_copy(routes.get(), route);
    // The router record (70), one line record (164) and one route record (28) make 262 bytes. No
    // filter list is passed, so nothing more is written.
    const size_t with_tables = 70 + 164 + 28;

    struct Case {
        const char* name;
        size_t size;
        uint16_t paragraph;
        bool tables;
        int want;
        size_t at;
    } cases[] = {
        {"records at 0", FW_FIXTURE_SIZE, 0x8000, false, 1, 0},
        {"records at 16", FW_FIXTURE_SIZE, 0x8001, true, 1, 16},
        {"pointer below the base", FW_FIXTURE_SIZE, 0x7FF0, false, 0, 0},
        {"router record to the last byte", FW_FIXTURE_SIZE + 70, 0xE000, false, 1, 0x60000},
        {"router record one byte too far", FW_FIXTURE_SIZE + 69, 0xE000, false, 0, 0},
        {"tables to the last byte", FW_FIXTURE_SIZE + with_tables, 0xE000, true, 1, 0x60000},
        {"tables one byte too far", FW_FIXTURE_SIZE + with_tables - 1, 0xE000, true, 0, 0},
    };
    RouterSettings s = sample_settings();
    for (const Case& c : cases) {
        FirmwareFixtureLayout layout;
        layout.size = c.size;
        layout.paragraph = c.paragraph;
        // The unpatched bytes are kept so that a refused patch can be compared byte for byte and a
        // successful one can be checked outside the records.
        const Bytes original = firmware_fixture_bytes(layout);
        ImagePtr image = make_image(original);
        // The line and route lists go in only for the table cases, and filters are never passed,
        // so the record total is either 70 or with_tables.
        int got = firmware_do_patch(image.get(), &s, c.tables ? lines.get() : nullptr,
                                    c.tables ? routes.get() : nullptr, nullptr);
        EXPECT_EQ(got, c.want) << c.name;
        const Bytes after = image_bytes(image.get());
        // A refusal must not write even part of a record.
        if (c.want == 0) {
            EXPECT_EQ(after, original) << c.name << ": a refused patch wrote";
            continue;
        }
        // A success must start with the header bytes EF BE at the area and leave every byte before
        // the area and after the written records as it was.
        size_t written = c.tables ? with_tables : 70;
        EXPECT_EQ(after[c.at], 0xEF) << c.name;
        EXPECT_EQ(after[c.at + 1], 0xBE) << c.name;
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + c.at, original.begin())) << c.name;
        EXPECT_TRUE(std::equal(after.begin() + c.at + written, after.end(),
                               original.begin() + c.at + written))
            << c.name << ": bytes after the records changed";
    }
}

// ------------------------------------------------------------- records ---

const uint8_t kRouterRecord[] = {
    0xEF, 0xBE, 0x00, 0x00, 0x01, 0x00, 0x46, 0x00, 0x00, 0x00,  // header, checksum cleared
    0x01, 0x00, 0x00, 0x0A,                                      // 10.0.0.1
    0x00, 0xFF, 0xFF, 0xFF,                                      // 255.255.255.0
    0xFF, 0x00, 0x00, 0x0A,                                      // broadcast 10.0.0.255
    0xE0, 0x05,                                                  // 1504
    '0',  '8',  '9',  '1',  '2',  '3',  '4',  0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x01,                                                     // line type
    0x63, 0x00, 0x00, 0x0A,                                   // exclusive: 10.0.0.99
    'g',  'e',  'h',  'e',  'i',  'm',  0,    0,    0,    0,  // password in clear
    0x01,                                                     // ISDN mode
    '2',  '.',  '0',  '5',  0,    0,    0,    0,    0,    0,  // firmware
};
// The record's own length field, 0x46, is also 70, the length the walk below uses.
static_assert(sizeof kRouterRecord == 70, "router record fixture size");

const uint8_t kLineRecord[] = {
    0xEF, 0xBE, 0x00, 0x00, 0x02, 0x00, 0xA4, 0x00, 0x00, 0x00,  // index 0
    0x07, 0x00, 0x00, 0x0A, 0,    0,    0,    0,                 // host 10.0.0.7
    '0',  '8',  '9',  '1',  0,    0,    0,    0,    0,    0,    0,   0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0x01, 0x09, 0xDC,
    0x05, 0x03, 0x01, 0x08, 0x07, 0,    0,  // layer 2 block
    0x01, 0x0E, 0x02, 0x01, 0,    0,    0,    0,    0,    0,    0,   0,    0x0B, 0x0A,
    0x08,                    // layer 3 block
    0x14, 0x00, 0x01, 0x00,  // timeout, compression, manual
    'a',  'l',  'i',  'c',  'e',  0,    's',  'e',  'c',  'r',  'e', 't',  0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,  // receive pair
    'b',  'o',  'b',  0,    'p',  'w',  0,    0,    0,    0,    0,   0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,  // send pair
    0x02, 0x00, 0x02, 0x00,                                              // bundling: two channels
    0,    0,    0,    0,    0,    0,    0,    0,
};
// Ties the array to the 164 bytes of its length field.
static_assert(sizeof kLineRecord == 164, "line record fixture size");

// Checksum by hand, words high byte first: EFBE 0000 0300 1C00 0000 0000 00FF
// FFFF 0001 A8C0 0000 0000 0100 000A. EFBE+0300=F2BE, +1C00=10EBE, +00FF=10FBD,
// +FFFF=20FBC, +0001=20FBD, +A8C0=2B87D, +0100=2B97D, +000A=2B987; folded
// B987+2=B989; complemented 4676.
const uint8_t kRouteRecord[28] = {
    0xEF, 0xBE, 0x46, 0x76, 0x03, 0x00, 0x1C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF,
    0xFF, 0xFF, 0x00, 0x01, 0xA8, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x0A,
};

const uint8_t kFilterRecord[32] = {
    0xEF, 0xBE, 0x00, 0x00, 0x04, 0x00, 0x20, 0x00, 0x01, 0x00,  // second rule: index 1
    0x01, 0x06,                                                  // accept, TCP
    0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x0A,              // send mask, match
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // receive mask, match
    0x00, 0x00, 0x17, 0x00,                                      // port 23
};

// A record as written, with its checksum bytes cleared for comparison.
Bytes without_checksum(const uint8_t* at, size_t length)
{
    // Bytes 2 and 3 are the header's checksum. Those fixtures keep them zero, and the checksums
    // are verified on their own with ones_complement_sum.
    Bytes b(at, at + length);
    b[2] = b[3] = 0;
    return b;
}

// Two of the four line targets lack a protocol row and must be skipped. The two written take
// indices 0 and 1 in list order, not their list positions.
TEST_F(FirmwareImageTest, RecordsInListOrderWithTheirChecksums)
{
    ListPtr lines(listhelp_new_line_list());
    LineTarget no_layer3 = sample_line("10.0.0.5", 1);
    no_layer3.proto3 = nullptr;
    LineTarget no_layer2 = sample_line("10.0.0.6", 1);
    no_layer2.proto2 = nullptr;
    append_copy(lines.get(), no_layer3);  // skipped
    append_copy(lines.get(), sample_line("10.0.0.7", 1));
    append_copy(lines.get(), no_layer2);  // skipped
    append_copy(lines.get(), sample_line("10.0.0.8", 0));

    ListPtr routes(listhelp_new_route_list());
    RouteEntry route{};
    myutil_copy_text(route.mask, "255.255.255.0");
    myutil_copy_text(route.match, "192.168.1.0");
    myutil_copy_text(route.gateway, "10.0.0.1");
    append_copy(routes.get(), route);

    ListPtr filters(listhelp_new_filter_list());
    FilterEntry reject{};
    for (char* text :
         {reject.send_mask, reject.send_match, reject.receive_mask, reject.receive_match})
        myutil_copy_text(text, sizeof reject.send_mask, "0.0.0.0");
    FilterEntry telnet = reject;
    myutil_copy_text(telnet.send_mask, "255.255.255.0");
    myutil_copy_text(telnet.send_match, "10.0.0.0");
    telnet.protocol = 6;
    telnet.port = 23;
    telnet.action = 1;
    append_copy(filters.get(), reject);
    append_copy(filters.get(), telnet);

    // The default fixture layout puts the area at offset 0, so the walk starts there.
    ImagePtr image = make_image(firmware_fixture_bytes());
    RouterSettings s = sample_settings();
    ASSERT_EQ(firmware_do_patch(image.get(), &s, lines.get(), routes.get(), filters.get()), 1);
    const uint8_t* d = image->data;

    // Walk the records by their own lengths; each one's checksum verifies.
    struct Expect {
        uint16_t type, length, index;
    } expect[] = {{1, 70, 0}, {2, 164, 0}, {2, 164, 1}, {3, 28, 0}, {4, 32, 0}, {4, 32, 1}};
    // Advances by each expected length: 70 + 2 * 164 + 28 + 2 * 32 = 490. A wrong magic or length
    // stops the walk, because every later offset would be off.
    size_t at = 0;
    std::vector<size_t> offsets;
    for (const Expect& e : expect) {
        offsets.push_back(at);
        // Header fields are 16-bit little-endian: magic, then checksum, type, length and index.
        ASSERT_EQ(d[at] | d[at + 1] << 8, 0xBEEF) << "record at " << at;
        EXPECT_EQ(d[at + 4] | d[at + 5] << 8, e.type) << at;
        ASSERT_EQ(d[at + 6] | d[at + 7] << 8, e.length) << at;
        EXPECT_EQ(d[at + 8] | d[at + 9] << 8, e.index) << at;
        // A sum of 0xFFFF, checksum included, means the stored checksum is right.
        EXPECT_EQ(ones_complement_sum(d + at, e.length), 0xFFFF) << "checksum at " << at;
        at += e.length;
    }
    // The fixture's own byte at 490 shows that no seventh record was written.
    EXPECT_EQ(d[at], firmware_fixture_filler(at)) << "nothing after the last record";

    EXPECT_EQ(without_checksum(d + offsets[0], 70),
              Bytes(std::begin(kRouterRecord), std::end(kRouterRecord)));
    EXPECT_EQ(without_checksum(d + offsets[1], 164),
              Bytes(std::begin(kLineRecord), std::end(kLineRecord)));
    // The second written line target: its own host, index 1, one B-channel.
    const uint8_t* second = d + offsets[2];
    EXPECT_EQ(Bytes(second + 10, second + 14), (Bytes{0x08, 0x00, 0x00, 0x0A}));
    EXPECT_EQ(Bytes(second + 152, second + 156), (Bytes{0x01, 0x00, 0x01, 0x00}));
    // Compared with its checksum included: the hand-computed 46 76 must match what the patcher
    // stored.
    EXPECT_EQ(Bytes(d + offsets[3], d + offsets[3] + 28),
              Bytes(std::begin(kRouteRecord), std::end(kRouteRecord)));
    // offsets[5] is the telnet rule, written second with index 1. The zero rule at offsets[4] is
    // only checked by the walk.
    EXPECT_EQ(without_checksum(d + offsets[5], 32),
              Bytes(std::begin(kFilterRecord), std::end(kFilterRecord)));
}

// A router's full filter table that a read closed with a default rule of
// its own (a 65th, in no slot of the router) goes back as the 64 rules the
// router held; no table gives more records than the router's table holds.
TEST_F(FirmwareImageTest, NoTableGivesMoreRecordsThanTheRouterHolds)
{
    // MAX_FILTERS rules, all different from the appended default, then one rule marked as not held
    // in any router slot.
    ListPtr filters(listhelp_new_filter_list());
    FilterEntry rule{};
    for (char* text : {rule.send_mask, rule.send_match, rule.receive_mask, rule.receive_match})
        myutil_copy_text(text, sizeof rule.send_mask, "0.0.0.0");
    myutil_copy_text(rule.receive_mask, "255.255.255.255");
    myutil_copy_text(rule.receive_match, "10.0.0.9");
    for (int i = 0; i < MAX_FILTERS; ++i)
        append_copy(filters.get(), rule);
    FilterEntry added{};
    for (char* text : {added.send_mask, added.send_match, added.receive_mask, added.receive_match})
        myutil_copy_text(text, sizeof added.send_mask, "0.0.0.0");
    added.action = 1;
    added.index = INDEX_NOT_IN_ROUTER;
    append_copy(filters.get(), added);

    ImagePtr image = make_image(firmware_fixture_bytes());
    RouterSettings s = sample_settings();
    ASSERT_EQ(firmware_do_patch(image.get(), &s, nullptr, nullptr, filters.get()), 1);
    const uint8_t* d = image->data;
    // The filter records follow straight after the router record, and each must carry index i from
    // 0 up.
    size_t at = PATCH_ROUTER_LEN;
    for (int i = 0; i < MAX_FILTERS; ++i, at += PATCH_FILTER_LEN) {
        ASSERT_EQ(d[at + 4], PATCH_TYPE_FILTER) << i;
        EXPECT_EQ(d[at + 8] | d[at + 9] << 8, i);
    }
    // The byte after the last filter record is still the fixture's, so the marked extra rule
    // produced no record.
    EXPECT_EQ(d[at], firmware_fixture_filler(at)) << "no 65th filter record";
}

TEST_F(FirmwareImageTest, EmptyListsAndTheClassObjectAddNoRecords)
{
    // With exclusive cleared, the four bytes after the line-type byte (offsets 45 to 48) stay
    // zero.
    RouterSettings s = sample_settings();
    s.exclusive = 0;
    // A null pointer and the shared class object must both count as no table.
    for (bool class_object : {false, true}) {
        ImagePtr image = make_image(firmware_fixture_bytes());
        ListObject* empty = class_object ? list_object_instance : nullptr;
        ASSERT_EQ(firmware_do_patch(image.get(), &s, empty, empty, empty), 1);
        EXPECT_EQ(Bytes(image->data + 45, image->data + 49), Bytes(4, 0)) << "not exclusive";
        // The router record alone still carries a correct checksum.
        EXPECT_EQ(ones_complement_sum(image->data, 70), 0xFFFF);
        // Byte 70 is untouched: nothing follows the router record.
        EXPECT_EQ(image->data[70], firmware_fixture_filler(70));
    }
}

// ------------------------------------- what a download will change ---

// The line targets that the image leaves out are the ones the patcher
// skips, named in list order with their places and parameters.
TEST_F(FirmwareImageTest, LineTargetsLeftOutOfTheImageAreNamed)
{
    ListPtr lines(listhelp_new_line_list());
    LineTarget no_layer2 = sample_line("10.0.0.5", 0);
    no_layer2.proto2 = nullptr;
    // With no layer 2 row, the text names the stored code and these parameters instead of a row
    // name.
    no_layer2.proto2_params = {2048, 3, 1, 128, 9};
    LineTarget no_layer3 = sample_line("10.0.0.7", 0);
    no_layer3.proto3 = nullptr;
    no_layer3.proto3_code = 4;
    // Likewise for layer 3: code 4, the six words and the byte all appear in the text.
    no_layer3.proto3_params = {{1, 2, 3, 4, 5, 65535}, 255};
    append_copy(lines.get(), sample_line("10.0.0.4", 0));
    append_copy(lines.get(), no_layer2);
    append_copy(lines.get(), sample_line("10.0.0.6", 0));
    append_copy(lines.get(), no_layer3);

    // Positions count from 1 in list order, so the second and fourth of four targets are left out.
    const std::vector<LeftOutLine> left_out = firmware_left_out_lines(lines.get());
    ASSERT_EQ(left_out.size(), 2u);
    EXPECT_EQ(left_out[0].position, 2);
    EXPECT_STREQ(left_out[0].line->host, "10.0.0.5");
    // A target with a row is named by the row's name (x75, t70nl); a target without one by its
    // code and parameters.
    EXPECT_EQ(firmware_line_params_text(*left_out[0].line),
              "L2 code=1 blocksize=2048 addr_a=3 addr_b=1 modulo=128 windowsize=9, L3 t70nl");
    EXPECT_EQ(left_out[1].position, 4);
    EXPECT_EQ(firmware_line_params_text(*left_out[1].line),
              "L2 x75, L3 code=4 words=1,2,3,4,5,65535 byte=255");

    // The image holds exactly the others.
    ImagePtr image = make_image(firmware_fixture_bytes());
    RouterSettings s = sample_settings();
    ASSERT_EQ(firmware_do_patch(image.get(), &s, lines.get(), nullptr, nullptr), 1);
    const uint8_t* d = image->data;
    EXPECT_EQ(Bytes(d + 70 + 10, d + 70 + 14), (Bytes{0x04, 0x00, 0x00, 0x0A}));
    EXPECT_EQ(Bytes(d + 234 + 10, d + 234 + 14), (Bytes{0x06, 0x00, 0x00, 0x0A}));
    EXPECT_EQ(d[398], firmware_fixture_filler(398)) << "two line-target records";

    // Without a list, or with the class object, nothing is reported as left out.
    EXPECT_TRUE(firmware_left_out_lines(nullptr).empty());
    EXPECT_TRUE(firmware_left_out_lines(list_object_instance).empty());
}

// A download that carries empty tables (a changed permanent-connection
// type) erases what the router holds; one that carries the tables, or none
// (a router without configuration), does not.
TEST_F(FirmwareImageTest, DownloadsThatEraseTheTables)
{
    // Called before filter_reject and filter_accept are copied into the lists below.
    myutil_fill_default_structs();
    ListPtr lines(listhelp_new_line_list());
    ListPtr routes(listhelp_new_route_list());
    ListPtr only_default(listhelp_new_filter_list());
    ListPtr rules(listhelp_new_filter_list());
    ListPtr no_lines(listhelp_new_line_list());
    ListPtr no_routes(listhelp_new_route_list());
    append_copy(lines.get(), sample_line("10.0.0.4", 0));
    RouteEntry route{};
    myutil_copy_text(route.mask, "255.255.255.0");
    myutil_copy_text(route.match, "10.9.0.0");
    myutil_copy_text(route.gateway, "10.0.0.1");
    append_copy(routes.get(), route);
    append_copy(only_default.get(), filter_reject);
    FilterEntry telnet = filter_accept;
    telnet.protocol = 6;
    telnet.port = 23;
    append_copy(rules.get(), telnet);
    append_copy(rules.get(), filter_accept);

    ListObject* empty = list_object_instance;
    // sent holds the line, route and filter tables carried by the download; held holds what the
    // router currently has.
    struct Case {
        const char* name;
        ListObject* sent[3];
        ListObject* held[3];
        bool erases;
    } cases[] = {
        {"empty tables, a line target held",
         {empty, empty, empty},
         {lines.get(), no_routes.get(), only_default.get()},
         true},
        {"empty tables, a route held",
         {empty, empty, empty},
         {no_lines.get(), routes.get(), only_default.get()},
         true},
        {"empty tables, filter rules held",
         {empty, empty, empty},
         {no_lines.get(), no_routes.get(), rules.get()},
         true},
        {"empty tables, only the default rule held",
         {empty, empty, empty},
         {no_lines.get(), no_routes.get(), only_default.get()},
         false},
        {"empty lists of their own",
         {no_lines.get(), no_routes.get(), no_routes.get()},
         {lines.get(), no_routes.get(), only_default.get()},
         true},
        {"the tables as held",
         {lines.get(), routes.get(), rules.get()},
         {lines.get(), routes.get(), rules.get()},
         false},
        {"no tables: a router without configuration",
         {nullptr, nullptr, nullptr},
         {lines.get(), routes.get(), rules.get()},
         false},
    };
    // In these cases, sending empty tables erases whenever the router holds a line target, a route
    // or a rule beyond the lone default reject. Sending the held tables, or none at all, does not
    // erase.
    for (const Case& c : cases) {
        EXPECT_EQ(firmware_download_erases(c.sent[0], c.sent[1], c.sent[2], c.held[0], c.held[1],
                                           c.held[2]),
                  c.erases)
            << c.name;
    }
}

// firmware_checksum returns the complement of the folded sum. Empty input sums to 0, giving
// 0xFFFF. FFFF + FFFF = 0x1FFFE folds to FFFF, giving 0000. A lone 0x12 is the word 0x1200, giving
// EDFF.
TEST_F(FirmwareImageTest, ChecksumOfKnownBlocks)
{
    struct Case {
        Bytes data;
        uint16_t want;
    } cases[] = {
        {{}, 0xFFFF},
        {{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, 0x220D},  // RFC 1071's example sum DDF2
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0x0000},
        {{0x12}, 0xEDFF},  // an odd byte is the high half of a last word
    };
    // Each block goes in with its exact length, so the odd-length case checks the padding of the
    // final byte.
    for (const Case& c : cases)
        EXPECT_EQ(firmware_checksum(c.data.data(), c.data.size()), c.want);
}

}  // namespace
