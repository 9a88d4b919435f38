// The report stream: standard output, or the file named with -f, written
// beside its name and put there when the run ends (so that a report that
// cannot be written completely leaves the old file as it was).
//
// Some reports hold what exists nowhere else once it is printed: the
// counters a router has just reset. Such a text is held until the stream has
// taken it for certain (flushed, or the file put at its name); when the
// stream fails, it is written to standard error after the error message, so
// that it still reaches the user.
#pragma once

#include <string>

// Makes standard output a stream that keeps the system's reason of a write
// that fails (also one the C library makes on its own while a report is
// written), so that the message can give it. Once per process, before
// anything is written.
void ASCIIWatchStandardOutput();

// Opens the report file named with -f, when the operation writes reports
// there. Returns 0 when it cannot be opened: a FIFO, a device or a directory
// under the name is refused at once.
int ASCIIOpenReportStream();

// Writes `text` to the report stream and holds it until the stream has
// taken it for certain.
void ASCIIWriteHeldReport(const std::string& text);

// Flushes the report stream; a failed write found now ends the run with the
// error message and the held text on standard error.
void ASCIIFlushReportStream();

// Puts the report file at its name, or flushes standard output, at the end
// of the run; a report that did not reach it fails the run as above.
void ASCIICloseReportStream();

// The operation has written its whole report (the overview to its end
// marker, the values of all line targets): only such a report replaces a
// file at the name of -f. The line monitor's screens are each whole.
void ASCIIReportIsWhole();

// The name of the report stream in a message.
const char* ASCIIReportStreamName();
