// Whether a firmware download that the program started has reset the
// router: a download with tables resets it to its unconfigured state first,
// and a failure after that leaves it without configuration until a new
// image runs; once the whole image has gone to it, it may run that image,
// and which of the two holds is not known. The router settings dialog marks
// the start, the progress callback the image going out, the download's end
// clears the mark; the failure handling asks what the router holds.
#pragma once

#include "main_error_rules.h"

// A download that resets the router first has been started.
void download_reset_started();

// The image goes out, `percent` of it sent: the router takes its chunks, so
// its reset lies behind it; at 100 the whole image has gone.
void download_image_sent(int percent);

// The router is back with the new image: nothing is left half done.
void download_over();

// What a failure with `code` leaves in the router as far as a download goes
// (AS_BEFORE when none runs); the mark is cleared.
RouterLeft download_failure_left(int code);
