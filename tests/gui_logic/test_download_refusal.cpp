// Why a firmware download cannot start, as the router settings dialog says
// it: the image's name and the reason, in both languages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "download_refusal.h"
#include "firmware_image.h"
#include "message_tables.h"
#include "myutil.h"
#include "scratch_data_dir.h"

namespace {

// Settings with isdn_mode 1 and the given firmware version. The tests store the image as
// fw_dss1.<version>, and that path is the file the refusal texts name.
RouterSettings dss1(const char* version)
{
    RouterSettings s{};
    s.isdn_mode = 1;
    myutil_copy_text(s.firmware, version);
    return s;
}

// An image the loader and the patcher take, of `size` bytes, with or
// without its marker.
std::string image_bytes(size_t size, bool marker)
{
    // All zero bytes. Only when a marker is asked for and size reaches FIRMWARE_MIN_SIZE are the
    // two marker bytes and one byte after the patch pointer offset written. A shorter image
    // therefore carries no marker, and "too small" can fail on its size alone.
    std::string bytes(size, '\0');
    if (marker && size >= FIRMWARE_MIN_SIZE) {
        bytes[FIRMWARE_MARKER_OFFSET] = char(FIRMWARE_MARKER_0);
        bytes[FIRMWARE_MARKER_OFFSET + 1] = char(FIRMWARE_MARKER_1);
        bytes[FIRMWARE_PATCH_PTR_OFFSET + 1] = char(0x80);
    }
    return bytes;
}

TEST(DownloadRefusal, EveryImageThatCannotBeUsedIsNamedWithItsReason)
{
    ScratchDataDir dir;
    const std::string name = "fw_dss1.3.00";
    const struct {
        const char* name;
        void (*make)(const ScratchDataDir& dir, const std::string& name);
        const char* english;
        const char* german;
    } cases[] = {
        {"missing", [](const ScratchDataDir&, const std::string&) {}, "No such file or directory",
         nullptr},
        {"directory", [](const ScratchDataDir& d, const std::string& n) { d.make_dir(n); },
         "Is a directory", nullptr},
        {"FIFO", [](const ScratchDataDir& d, const std::string& n) { d.make_fifo(n); },
         "It Is A FIFO, Not A Regular File", "Es ist ein FIFO, keine regul\xE4re Datei"},
        {"link to a device",
         [](const ScratchDataDir& d, const std::string& n) { d.make_link(n, "/dev/zero"); },
         "It Is A Device, Not A Regular File", "Es ist ein Ger\xE4t, keine regul\xE4re Datei"},
        {"loop of links", [](const ScratchDataDir& d, const std::string& n) { d.make_link(n, n); },
         "Too many levels of symbolic links", nullptr},
        {"too large",
         [](const ScratchDataDir& d, const std::string& n) {
             d.write(n, "");
             // truncate grows the empty file to 40 << 20 = 41943040 bytes without writing data.
             // That is above the 32767499-byte limit the expected message names.
             ASSERT_EQ(truncate(d.file(n).c_str(), 40L << 20), 0);
         },
         "It Is Too Large; A Download Can Carry At Most 32767499 Bytes",
         "Sie ist zu gro\xDF; ein Download kann h\xF6"
         "chstens 32767499 Bytes \xFC"
         "bertragen"},
        {"too small",
         [](const ScratchDataDir& d, const std::string& n) { d.write(n, image_bytes(1000, true)); },
         "It Is Smaller Than The 393216 Bytes Of A Firmware Image", nullptr},
        {"no marker",
         [](const ScratchDataDir& d, const std::string& n) {
             d.write(n, image_bytes(FIRMWARE_MIN_SIZE, false));
         },
         "It Is Not A Firmware Image (Its Marker Is Missing)",
         "Sie ist kein Firmware-Image (die Kennung fehlt)"},
    };
    const RouterSettings settings = dss1("3.00");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case made under the same name: remove takes a file, FIFO or
        // link, and rmdir takes the directory.
        std::remove(dir.file(name).c_str());
        ::rmdir(dir.file(name).c_str());
        c.make(dir, name);
        // Every case begins in English; the German check switches the language and switches back.
        messages_choose_language(nullptr);
        // Not a regular file or not there: found before the download.
        const bool regular = std::string(c.name) == "too large" ||
                             std::string(c.name) == "too small" ||
                             std::string(c.name) == "no marker";
        if (!regular) {
            EXPECT_EQ(download_missing_text(settings),
                      "Firmware File " + dir.file(name) + " Cannot Be Used:\n" + c.english);
        }
        // Refused by the download itself.
        FirmwareImage* image = file_load_firmware(dir.file(name).c_str());
        if (image != nullptr) {
            EXPECT_EQ(firmware_do_patch(image, &settings, nullptr, nullptr, nullptr), 0);
            file_free_firmware(image);
        }
        EXPECT_EQ(download_refusal_text(settings),
                  "Firmware File " + dir.file(name) + " Cannot Be Used:\n" + c.english);
        if (c.german != nullptr) {
            // This label selects German here, as the German texts expected just below show.
            messages_choose_language("Anmelden");
            EXPECT_EQ(
                download_refusal_text(settings),
                "Firmwaredatei " + dir.file(name) + " kann nicht verwendet werden:\n" + c.german);
            messages_choose_language(nullptr);
        }
    }
}

// A download that could not start although its image was taken says what
// it said before; settings without a version name no file.
TEST(DownloadRefusal, WithoutARefusalTheOldMessagesStand)
{
    ScratchDataDir dir;
    messages_choose_language(nullptr);
    dir.write("fw_dss1.2.00", image_bytes(FIRMWARE_MIN_SIZE, true));
    const RouterSettings good = dss1("2.00");
    FirmwareImage* image = file_load_firmware(dir.file("fw_dss1.2.00").c_str());
    ASSERT_NE(image, nullptr);
    // A well-formed image patches with result 1. No refusal reason is recorded, so the refusal
    // text falls back to the general message.
    EXPECT_EQ(firmware_do_patch(image, &good, nullptr, nullptr, nullptr), 1);
    file_free_firmware(image);
    EXPECT_EQ(download_refusal_text(good), "Corrupted Firmware File");
    // An empty version names no image file, so only the general not-found message remains.
    EXPECT_EQ(download_missing_text(dss1("")), "Cannot Find Firmware File");
}

}  // namespace
