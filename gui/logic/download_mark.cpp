#include "download_mark.h"

#include "firmware_download.h"
#include "records.h"

namespace {

enum class Mark { NONE, RESET_SENT, IMAGE_TAKEN, ALL_SENT };
Mark mark = Mark::NONE;

}  // namespace

void download_reset_started()
{
    mark = Mark::RESET_SENT;
}

void download_image_sent(int percent)
{
    if (mark == Mark::NONE)
        return;
    mark = percent == 100 ? Mark::ALL_SENT : Mark::IMAGE_TAKEN;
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
    // what it answered is said with the failure.
    if (code == STATUS_FIRMWARE_NOT_TAKEN)
        return RouterLeft::AS_BEFORE;
    switch (was) {
    case Mark::NONE:
        return RouterLeft::AS_BEFORE;
    case Mark::ALL_SENT:
        // It may have started the new image or still wait without one:
        // nothing it said after the start command tells which.
        return RouterLeft::NOT_KNOWN;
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
