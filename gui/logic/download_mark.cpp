#include "download_mark.h"

#include "firmware_download.h"
#include "records.h"

namespace {

enum class Mark { NONE, RESET_SENT, IMAGE_TAKEN };
Mark mark = Mark::NONE;

}  // namespace

void download_reset_started()
{
    mark = Mark::RESET_SENT;
}

void download_image_taken()
{
    if (mark == Mark::RESET_SENT)
        mark = Mark::IMAGE_TAKEN;
}

void download_over()
{
    mark = Mark::NONE;
}

RouterLeft download_failure_left(int code)
{
    const Mark was = mark;
    mark = Mark::NONE;
    // The router answered at its address after the restart, with other
    // settings than those loaded: it is not without configuration, and
    // the failure's own text says what it answered. Whether it holds its
    // tables is not known, so nothing more is said of them.
    if (code == STATUS_FIRMWARE_NOT_TAKEN)
        return RouterLeft::AS_BEFORE;
    switch (was) {
    case Mark::NONE:
        return RouterLeft::AS_BEFORE;
    case Mark::IMAGE_TAKEN:
        return RouterLeft::RESET;
    case Mark::RESET_SENT:
        break;
    }
    // The reset router did not come back (14), or it came back unconfigured
    // and then did not take the image (13). Any other failure may have come
    // before the reset reached it.
    return code == STATUS_RESET_FAILED || code == STATUS_FIRMWARE_FAILED ? RouterLeft::RESET
                                                                         : RouterLeft::MAYBE_RESET;
}
