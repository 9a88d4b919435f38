// Why a firmware download could not start, in the user's terms: the image
// that the settings name cannot be used (missing, a directory, a FIFO or a
// device, too large or too small for an image, without its marker, a patch
// area too small), with the file's name.
#pragma once

#include <string>

#include "records.h"

// After interface_firmwaredownload returned 0 for `settings`: the reason
// the image was refused, or message 31 when none was recorded.
std::string download_refusal_text(const RouterSettings& settings);

// When the image that `settings` name is not a regular file before the
// download: why, as download_refusal_text says it; message 30 when the
// settings name no version.
std::string download_missing_text(const RouterSettings& settings);
