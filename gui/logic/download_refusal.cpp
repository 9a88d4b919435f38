/*
 * Turns the firmware loader's recorded refusal into the text of an error box. refusal_text names
 * the image file that the settings lead to, and reason_of adds the reason for the recorded
 * problem: either the system's error text or one of the added messages.
 */
#include "download_refusal.h"

#include <cerrno>
#include <cstring>

#include "firmware_image.h"
#include "message_tables.h"

namespace {

std::string reason_of(const FirmwareRefusal& refusal)
{
    // Any problem not named below falls to the not-a-regular-file text.
    switch (refusal.problem) {
    case FIRMWARE_PROBLEM_SYSTEM:
        return std::strerror(refusal.error);
    case FIRMWARE_PROBLEM_DIRECTORY:
        // A directory has no errno recorded with it, so the system's EISDIR text stands for it.
        return std::strerror(EISDIR);
    case FIRMWARE_PROBLEM_FIFO:
        return added_text(AddedText::ImageFifo);
    case FIRMWARE_PROBLEM_DEVICE:
        return added_text(AddedText::ImageDevice);
    case FIRMWARE_PROBLEM_TOO_LARGE:
        return added_format(AddedText::ImageTooLarge, static_cast<long>(FIRMWARE_MAX_SIZE));
    case FIRMWARE_PROBLEM_TOO_SMALL:
        return added_format(AddedText::ImageTooSmall, static_cast<long>(FIRMWARE_MIN_SIZE));
    case FIRMWARE_PROBLEM_NO_MARKER:
        return added_text(AddedText::ImageNoMarker);
    case FIRMWARE_PROBLEM_NO_ROOM:
        return added_text(AddedText::ImageNoRoom);
    case FIRMWARE_PROBLEM_OTHER_USERS:
        return added_text(AddedText::OtherUsersFile);
    default:
        return added_text(AddedText::ImageNotRegular);
    }
}

std::string refusal_text(const RouterSettings& settings, const FirmwareRefusal& refusal)
{
    const std::string path = file_firmware_path(settings.isdn_mode, settings.firmware);
    return added_format(AddedText::ImageRefused, path.c_str()) + "\n" + reason_of(refusal);
}

}  // namespace

std::string download_refusal_text(const RouterSettings& settings)
{
    const FirmwareRefusal refusal = firmware_image_refusal();
    // With no recorded problem, the general message 31 is given, without a file name.
    if (refusal.problem == FIRMWARE_PROBLEM_NONE)
        return message_text(MSG_CORRUPTED_FIRMWARE_FILE);
    return refusal_text(settings, refusal);
}

std::string download_missing_text(const RouterSettings& settings)
{
    if (settings.firmware[0] == '\0')
        return message_text(MSG_NO_FIRMWARE_FILE);
    const std::string path = file_firmware_path(settings.isdn_mode, settings.firmware);
    // The loader says why; an image that is there after all (it came
    // meanwhile) is not what was found missing.
    FirmwareImage* image = file_load_firmware(path.c_str());
    // The loaded image only serves as a test and is freed at once; the loader's refusal is read
    // only when this load failed, so it describes this attempt.
    if (image != nullptr) {
        file_free_firmware(image);
        return message_text(MSG_NO_FIRMWARE_FILE);
    }
    return refusal_text(settings, firmware_image_refusal());
}
