// Firmware image loading and the patcher that writes the configuration
// records into the image's patch area.
#include "firmware_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "firmware_list.h"
#include "list.h"
#include "messages.h"
#include "myutil.h"
#include "safe_file.h"
#include "record_defaults.h"

namespace {

// ---------------------------------------------------------- layouts ---

namespace head_at {
// Header offsets shared by every record type. Every body offset below starts at 10, right after
// the index. All header fields are stored low byte first, except the checksum, which append stores
// high byte first.
constexpr size_t magic = 0, checksum = 2, type = 4, length = 6, index = 8;
}

namespace router_at {
// The text fields have fixed widths: the phone number takes bytes 24 to 43, the password 49 to 58
// and the firmware version 60 to 69.
constexpr size_t address = 10, netmask = 14, broadcast = 18, constant = 22, phone = 24,
                 line_type = 44, holder = 45, password = 49, isdn_mode = 59, firmware = 60;
constexpr size_t phone_len = 20, password_len = 10, firmware_len = 10;
}  // namespace router_at

namespace line_at {
// The receive and send pairs begin 40 bytes apart. The channel count is stored at 152 and again at
// 154.
constexpr size_t host = 10, phone = 18, proto2_code = 43, l2_len = 44, blocksize = 45, addr_a = 47,
                 addr_b = 48, modulo = 49, windowsize = 50, proto3_code = 53, l3_len = 54,
                 param_words = 55, param_byte = 67, timeout = 68, compression = 70,
                 manual_only = 71, receive_pair = 72, send_pair = 112, channels = 152,
                 channels_again = 154;
constexpr size_t phone_len = 20;
constexpr uint8_t l2_block = 9;   // bytes 44 to 52
constexpr uint8_t l3_block = 14;  // bytes 54 to 67
}  // namespace line_at

namespace route_at {
constexpr size_t mask = 12, match = 16, gateway = 24;
}

namespace filter_at {
constexpr size_t action = 10, protocol = 11, send_mask = 12, send_match = 16, receive_mask = 20,
                 receive_match = 24, port = 30;
}

// Stores the low byte first: 0x1234 becomes 34 12.
void put_le16(uint8_t* buf, size_t offset, uint16_t value)
{
    buf[offset] = static_cast<uint8_t>(value);
    buf[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Stores the low byte first: 0x0A000001 becomes 01 00 00 0A.
void put_le32(uint8_t* buf, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        buf[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t get_le16(const uint8_t* buf, size_t offset)
{
    return static_cast<uint16_t>(buf[offset] | (buf[offset + 1] << 8));
}

// Stores whatever myutil_get_host_addr returns for the text, low byte first, so every address
// field keeps that function's byte order.
void put_address(uint8_t* buf, size_t offset, const char* text)
{
    put_le32(buf, offset, myutil_get_host_addr(text));
}

// A record is built whole in a zeroed buffer and copied in only when it fits.
class Record {
public:
    // Writes every header field except the checksum, which append fills once the body is complete.
    // The length must not exceed PATCH_LINE_LEN, the size of buf_. Callers write the body through
    // body() at offsets from 10 onwards.
    Record(uint16_t type, int length, uint16_t index) : length_(static_cast<size_t>(length))
    {
        put_le16(buf_, head_at::magic, PATCH_MAGIC);
        put_le16(buf_, head_at::type, type);
        put_le16(buf_, head_at::length, static_cast<uint16_t>(length));
        put_le16(buf_, head_at::index, index);
    }
    uint8_t* body() { return buf_; }

    // The room test subtracts instead of adding position and length, so it cannot overflow. The
    // checksum is taken over the whole record while its own two bytes are still zero. Advancing
    // position puts the next record directly behind this one.
    int append(FirmwarePatch* patch)
    {
        FirmwareImage* image = patch->image;
        if (image == nullptr || image->size < 0 ||
            patch->position > static_cast<size_t>(image->size) ||
            length_ > static_cast<size_t>(image->size) - patch->position)
            return 0;
        uint16_t sum = firmware_checksum(buf_, length_);
        buf_[head_at::checksum] = static_cast<uint8_t>(sum >> 8);
        buf_[head_at::checksum + 1] = static_cast<uint8_t>(sum);
        std::memcpy(image->data + patch->position, buf_, length_);
        patch->position += length_;
        return 1;
    }

private:
    uint8_t buf_[PATCH_LINE_LEN] = {};  // the longest record
    size_t length_;
};

bool has_rows(const LineTarget* line)
{
    return firmware_line_fits(*line);
}

// A null list counts as empty.
int entries(ListObject* list)
{
    return list != nullptr ? list->count : 0;
}

bool is_catch_all(const FilterEntry* rule)
{
    ListNode node = {const_cast<FilterEntry*>(rule), nullptr};
    ListNode accept = {&filter_accept, nullptr};
    ListNode reject = {&filter_reject, nullptr};
    return listhelp_comp_filter(&node, &accept) == 0 || listhelp_comp_filter(&node, &reject) == 0;
}

// The records a table gives the image, in list order: at most as many as
// the router's table holds. A full filter table that a read closed with a
// default rule the router never had keeps that rule out of the image, so
// the router gets back the 64 rules it held.
template <typename T, typename Write>
int for_each_record(ListObject* list, int limit, Write write)
{
    // An index is used up only when write accepts the element. Null elements and refused lines
    // leave no gap, so the indices stay 0, 1, 2 and so on. With a limit of 64 and 65 elements, the
    // 65th is never visited.
    int written = 0;
    for (ListNode* n = list != nullptr ? list->head : nullptr; n != nullptr && written < limit;
         n = n->next) {
        if (n->element != nullptr && write(static_cast<T*>(n->element), written))
            ++written;
    }
    return written;
}

// Bytes the lists' records take, so the patch area can be checked first.
size_t records_size(ListObject* lines, ListObject* routes, ListObject* filters)
{
    // Lines count only when they have their rows, which matches what firmware_patch_line refuses.
    // The size therefore equals what firmware_do_patch writes. For example, two lines of which one
    // lacks proto3, plus three routes, give PATCH_ROUTER_LEN + PATCH_LINE_LEN + 3 *
    // PATCH_ROUTE_LEN.
    auto count = [](auto*, int) { return true; };
    auto line_count = [](LineTarget* t, int) { return has_rows(t); };
    return PATCH_ROUTER_LEN +
           size_t(for_each_record<LineTarget>(lines, MAX_LINE_TARGETS, line_count)) *
               PATCH_LINE_LEN +
           size_t(for_each_record<RouteEntry>(routes, MAX_ROUTES, count)) * PATCH_ROUTE_LEN +
           size_t(for_each_record<FilterEntry>(filters, MAX_FILTERS, count)) * PATCH_FILTER_LEN;
}

// Closes a descriptor on every way out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copies are forbidden so that the descriptor is closed only once.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// A nonzero isdn_mode selects the DSS1 prefix and zero selects the 1TR6 prefix. At most
// FIRMWARE_LEN bytes of the version are read, so a version that fills its array without a
// terminator stays in bounds. Without the environment variable, the bare name is resolved against
// the current directory.
std::string file_firmware_path(int isdn_mode, const char* version)
{
    std::string name = isdn_mode != 0 ? FIRMWARE_LIST_PREFIX_DSS1 : FIRMWARE_LIST_PREFIX_1TR6;
    if (version != nullptr)
        name.append(version, strnlen(version, FIRMWARE_LEN));
    const char* dir = std::getenv("QORVEL_PATH");
    if (dir == nullptr || *dir == '\0')
        return name;  // empty: no directory, not the root
    return std::string(dir) + "/" + name;
}

namespace {

// Shared by loading and patching. Each of them clears it when it starts, so it describes only the
// latest call.
FirmwareRefusal last_refusal = {};

// Records why the image is refused; null for the caller to return.
FirmwareImage* refuse(FirmwareProblem problem, int error = 0)
{
    // An error number is kept only for system problems; every other kind stores 0.
    last_refusal = FirmwareRefusal{problem, problem == FIRMWARE_PROBLEM_SYSTEM ? error : 0};
    return nullptr;
}

FirmwareProblem kind_of(mode_t mode)
{
    if (S_ISDIR(mode))
        return FIRMWARE_PROBLEM_DIRECTORY;
    if (S_ISFIFO(mode))
        return FIRMWARE_PROBLEM_FIFO;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FIRMWARE_PROBLEM_DEVICE;
    return FIRMWARE_PROBLEM_NOT_REGULAR;
}

// Why the gate for files read refused `path` (`error`): what stands there
// when it is no regular file, another user's file, or the system's reason.
FirmwareImage* refuse_open(const char* path, int error)
{
    struct stat st;
    // EINVAL counts as a non-regular file only when stat confirms it. Otherwise it falls through
    // and is reported as a system error.
    if (error == EINVAL && ::stat(path, &st) == 0 && !S_ISREG(st.st_mode))
        return refuse(kind_of(st.st_mode));
    if (error == EISDIR)
        return refuse(FIRMWARE_PROBLEM_DIRECTORY);
    if (error == SAFE_OTHER_USERS_FILE)
        return refuse(FIRMWARE_PROBLEM_OTHER_USERS);
    return refuse(FIRMWARE_PROBLEM_SYSTEM, error);
}

}  // namespace

FirmwareRefusal firmware_image_refusal()
{
    return last_refusal;
}

FirmwareImage* file_load_firmware(const char* path)
{
    last_refusal = FirmwareRefusal{};
    if (path == nullptr)
        return refuse(FIRMWARE_PROBLEM_SYSTEM, EINVAL);
    // Never another user's image where others may write, nor a FIFO's
    // open that would hang.
    Fd fd(safe_file_open_read(path));
    // errno is passed on at once, before any other call can change it.
    if (fd.get() < 0)
        return refuse_open(path, errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return refuse(FIRMWARE_PROBLEM_SYSTEM, errno);
    // fstat looks at the file that was actually opened, not at whatever the path names by now.
    if (!S_ISREG(st.st_mode))
        return refuse(kind_of(st.st_mode));
    // An image no download can carry is not worth the memory it would take.
    if (st.st_size < 0 || st.st_size > FIRMWARE_MAX_SIZE) {
        // errno is set after refuse so that the caller sees EFBIG. The refusal itself records no
        // error number, because TOO_LARGE is not a system problem.
        refuse(FIRMWARE_PROBLEM_TOO_LARGE);
        errno = EFBIG;
        return nullptr;
    }

    size_t size = static_cast<size_t>(st.st_size);
    // Not myutil_malloc: an image too big for memory is refused, not fatal.
    auto* data = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (data == nullptr)
        return refuse(FIRMWARE_PROBLEM_SYSTEM, ENOMEM);
    size_t got = 0;
    while (got < size) {
        // A short read continues from where it stopped, and an interrupted read is retried. End of
        // file before size bytes becomes EIO.
        ssize_t n = ::read(fd.get(), data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A file that became shorter while it was read ends early.
            const int error = n < 0 ? errno : EIO;
            std::free(data);
            return refuse(FIRMWARE_PROBLEM_SYSTEM, error);
        }
        got += static_cast<size_t>(n);
    }
    // The image owns data. file_free_firmware releases both.
    auto* image = static_cast<FirmwareImage*>(myutil_malloc(sizeof(FirmwareImage)));
    image->data = data;
    image->size = static_cast<int32_t>(size);
    return image;
}

void file_free_firmware(FirmwareImage* image)
{
    // A null image is accepted and ignored.
    if (image == nullptr)
        return;
    std::free(image->data);
    std::free(image);
}

// Sums 16-bit words taken high byte first, and an odd last byte counts as a high byte. Carries are
// folded back in and the result is complemented. For example, the bytes 01 02 03 give 0x0102 +
// 0x0300 = 0x0402, which returns 0xFBFD.
uint16_t firmware_checksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    if (length % 2 != 0)
        sum += static_cast<uint32_t>(data[length - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// The patch is cleared first, so every failure leaves it without an image. The tests run in order:
// size, then the marker, then the patch pointer. The area starts (paragraph - FIRMWARE_PATCH_BASE)
// paragraphs into the image, so a pointer of FIRMWARE_PATCH_BASE + 2 gives an offset of 2 *
// FIRMWARE_PARAGRAPH. needed bytes must fit between that offset and the end of the image.
int firmware_open(FirmwarePatch* patch, FirmwareImage* image, size_t needed)
{
    patch->image = nullptr;
    patch->position = 0;
    if (image == nullptr || image->data == nullptr || image->size < 0 ||
        static_cast<size_t>(image->size) < FIRMWARE_MIN_SIZE)
        return FIRMWARE_OPEN_TOO_SMALL;
    const uint8_t* d = image->data;
    if (d[FIRMWARE_MARKER_OFFSET] != FIRMWARE_MARKER_0 ||
        d[FIRMWARE_MARKER_OFFSET + 1] != FIRMWARE_MARKER_1)
        return FIRMWARE_OPEN_NO_MARKER;
    uint16_t paragraph = get_le16(d, FIRMWARE_PATCH_PTR_OFFSET);
    if (paragraph < FIRMWARE_PATCH_BASE)
        return FIRMWARE_OPEN_NO_ROOM;
    size_t start = static_cast<size_t>(paragraph - FIRMWARE_PATCH_BASE) * FIRMWARE_PARAGRAPH;
    size_t size = static_cast<size_t>(image->size);
    if (start > size || needed > size - start)
        return FIRMWARE_OPEN_NO_ROOM;
    patch->image = image;
    patch->position = start;
    return FIRMWARE_OPEN_OK;
}

void firmware_close(FirmwarePatch* patch)
{
    // Nothing marks the end of the records; the patch only forgets the image.
    patch->image = nullptr;
}

int firmware_patch_router(FirmwarePatch* patch, const RouterSettings* s)
{
    Record r(PATCH_TYPE_ROUTER, PATCH_ROUTER_LEN, 0);
    uint8_t* b = r.body();
    uint32_t address = myutil_get_host_addr(s->name);
    uint32_t netmask = myutil_get_host_addr(s->netmask);
    put_le32(b, router_at::address, address);
    put_le32(b, router_at::netmask, netmask);
    put_le32(b, router_at::broadcast, address | ~netmask);
    put_le16(b, router_at::constant, PATCH_ROUTER_CONSTANT);
    msg_put_text(b, router_at::phone, s->phone, router_at::phone_len);
    b[router_at::line_type] = s->line_type;
    // An exclusive router records this host's own address as its holder; otherwise the field is
    // zero.
    put_le32(b, router_at::holder, s->exclusive ? myutil_get_my_ip() : 0);
    msg_put_text(b, router_at::password, s->password, router_at::password_len);
    b[router_at::isdn_mode] = s->isdn_mode;
    msg_put_text(b, router_at::firmware, s->firmware, router_at::firmware_len);
    return r.append(patch);
}

// A line without its proto2 or proto3 writes nothing and returns 0. The pointers are dereferenced
// only after that test.
int firmware_patch_line(FirmwarePatch* patch, const LineTarget* t, uint16_t index)
{
    if (!has_rows(t))
        return 0;
    Record r(PATCH_TYPE_LINE, PATCH_LINE_LEN, index);
    uint8_t* b = r.body();
    put_address(b, line_at::host, t->host);
    msg_put_text(b, line_at::phone, t->phone, line_at::phone_len);
    b[line_at::proto2_code] = static_cast<uint8_t>(t->proto2_code);
    b[line_at::l2_len] = line_at::l2_block;
    put_le16(b, line_at::blocksize, t->proto2->blocksize);
    b[line_at::addr_a] = t->proto2->addr_a;
    b[line_at::addr_b] = t->proto2->addr_b;
    b[line_at::modulo] = t->proto2->modulo;
    b[line_at::windowsize] = t->proto2->windowsize;
    b[line_at::proto3_code] = static_cast<uint8_t>(t->proto3_code);
    b[line_at::l3_len] = line_at::l3_block;
    // The six words take bytes 55 to 66 and the single byte takes 67, which fills the L3 block
    // from 54 to 67.
    for (size_t i = 0; i < 6; ++i)
        put_le16(b, line_at::param_words + 2 * i, t->proto3->param_words[i]);
    b[line_at::param_byte] = t->proto3->param_byte;
    put_le16(b, line_at::timeout, static_cast<uint16_t>(t->timeout));
    b[line_at::compression] = static_cast<uint8_t>(t->compression);
    b[line_at::manual_only] = static_cast<uint8_t>(t->manual_only);
    msg_put_pair(b, line_at::receive_pair, t->receive_pair);
    msg_put_pair(b, line_at::send_pair, t->send_pair);
    // Bundling asks for two channels, otherwise one.
    uint16_t channels = t->bundling ? 2 : 1;
    put_le16(b, line_at::channels, channels);
    put_le16(b, line_at::channels_again, channels);
    return r.append(patch);
}

int firmware_patch_route(FirmwarePatch* patch, const RouteEntry* e, uint16_t index)
{
    Record r(PATCH_TYPE_ROUTE, PATCH_ROUTE_LEN, index);
    uint8_t* b = r.body();
    put_address(b, route_at::mask, e->mask);
    put_address(b, route_at::match, e->match);
    put_address(b, route_at::gateway, e->gateway);
    return r.append(patch);
}

// The action and protocol are cut to one byte and the port to 16 bits.
int firmware_patch_filter(FirmwarePatch* patch, const FilterEntry* f, uint16_t index)
{
    Record r(PATCH_TYPE_FILTER, PATCH_FILTER_LEN, index);
    uint8_t* b = r.body();
    b[filter_at::action] = static_cast<uint8_t>(f->action);
    b[filter_at::protocol] = static_cast<uint8_t>(f->protocol);
    put_address(b, filter_at::send_mask, f->send_mask);
    put_address(b, filter_at::send_match, f->send_match);
    put_address(b, filter_at::receive_mask, f->receive_mask);
    put_address(b, filter_at::receive_match, f->receive_match);
    put_le16(b, filter_at::port, static_cast<uint16_t>(f->port));
    return r.append(patch);
}

// The room for every record is checked before any byte is written, so a refused image stays
// unpatched. The router record comes first, then lines, routes and filters. Each type is indexed
// from 0 on its own.
int firmware_do_patch(FirmwareImage* image, const RouterSettings* settings, ListObject* lines,
                      ListObject* routes, ListObject* filters)
{
    last_refusal = FirmwareRefusal{};
    if (settings == nullptr)
        return 0;
    FirmwarePatch patch;
    // Any open result that is not listed counts as no room.
    switch (firmware_open(&patch, image, records_size(lines, routes, filters))) {
    case FIRMWARE_OPEN_OK:
        break;
    case FIRMWARE_OPEN_TOO_SMALL:
        refuse(FIRMWARE_PROBLEM_TOO_SMALL);
        return 0;
    case FIRMWARE_OPEN_NO_MARKER:
        refuse(FIRMWARE_PROBLEM_NO_MARKER);
        return 0;
    default:
        refuse(FIRMWARE_PROBLEM_NO_ROOM);
        return 0;
    }
    // The room was checked above, so every record below fits.
    firmware_patch_router(&patch, settings);
    // The index is the number of lines written so far, so a skipped line does not use one up.
    for_each_record<LineTarget>(lines, MAX_LINE_TARGETS, [&](LineTarget* t, int index) {
        return firmware_patch_line(&patch, t, uint16_t(index)) != 0;
    });
    for_each_record<RouteEntry>(routes, MAX_ROUTES, [&](RouteEntry* r, int index) {
        return firmware_patch_route(&patch, r, uint16_t(index)) != 0;
    });
    for_each_record<FilterEntry>(filters, MAX_FILTERS, [&](FilterEntry* f, int index) {
        return firmware_patch_filter(&patch, f, uint16_t(index)) != 0;
    });
    firmware_close(&patch);
    return 1;
}

bool firmware_line_fits(const LineTarget& line)
{
    return line.proto2 != nullptr && line.proto3 != nullptr;
}

std::vector<LeftOutLine> firmware_left_out_lines(ListObject* lines)
{
    std::vector<LeftOutLine> left_out;
    int position = 0;
    // The positions are 1-based and count null elements too, so they match places in the list, not
    // record indices. For example, [good, null, no proto3] yields position 3.
    for (ListNode* n = lines != nullptr ? lines->head : nullptr; n != nullptr; n = n->next) {
        ++position;
        const auto* line = static_cast<const LineTarget*>(n->element);
        if (line != nullptr && !firmware_line_fits(*line))
            left_out.push_back({position, line});
    }
    return left_out;
}

// A parameter set that has a name is shown by its name, read at most to its array's size.
// Otherwise the raw numbers are shown.
std::string firmware_line_params_text(const LineTarget& line)
{
    std::string text = "L2 ";
    if (line.proto2 != nullptr) {
        text.append(line.proto2->name, strnlen(line.proto2->name, sizeof line.proto2->name));
    } else {
        const Proto2Params& p = line.proto2_params;
        text += "code=" + std::to_string(line.proto2_code) +
                " blocksize=" + std::to_string(p.blocksize) +
                " addr_a=" + std::to_string(p.addr_a) + " addr_b=" + std::to_string(p.addr_b) +
                " modulo=" + std::to_string(p.modulo) +
                " windowsize=" + std::to_string(p.windowsize);
    }
    text += ", L3 ";
    if (line.proto3 != nullptr) {
        text.append(line.proto3->name, strnlen(line.proto3->name, sizeof line.proto3->name));
    } else {
        const Proto3Params& p = line.proto3_params;
        text += "code=" + std::to_string(line.proto3_code) + " words=";
        for (size_t i = 0; i < 6; ++i)
            text += (i > 0 ? "," : "") + std::to_string(p.param_words[i]);
        text += " byte=" + std::to_string(p.param_byte);
    }
    return text;
}

// True only when tables were given, all of them are empty, and the router holds something. A held
// filter table whose only rule is a catch-all does not count as something. For example, held
// filters [accept-all] alone give false, while a single held route gives true.
bool firmware_download_erases(ListObject* sent_lines, ListObject* sent_routes,
                              ListObject* sent_filters, ListObject* held_lines,
                              ListObject* held_routes, ListObject* held_filters)
{
    // Without tables the image goes to a router without configuration.
    if (sent_lines == nullptr && sent_routes == nullptr && sent_filters == nullptr)
        return false;
    if (entries(sent_lines) + entries(sent_routes) + entries(sent_filters) > 0)
        return false;
    const int rules = entries(held_filters);
    const bool lone_default =
        rules == 1 && is_catch_all(static_cast<const FilterEntry*>(held_filters->head->element));
    return entries(held_lines) > 0 || entries(held_routes) > 0 || (rules > 0 && !lone_default);
}
