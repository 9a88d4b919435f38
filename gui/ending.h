// The program ended from outside: SIGTERM, SIGHUP (the session or the
// terminal went away), SIGINT (Ctrl-C in the terminal it was started from),
// the display lost, or an X error that Xlib would end the program with.
// Each ends it as File Quit does, but with what must not be lost kept
// first: counters that the router has reset and that are nowhere else (on
// the accounting window unsaved, or read by a Read And Reset under way as
// far as it came) are written to "/tmp/save.acc" (mode 0600; an earlier
// file there is kept as "/tmp/save.acc.N"), whose name goes to standard
// error; then the open router, or the one being opened, read or written,
// gets its close requests. The exit status is not 0: death by the signal,
// or 1 for the display.
//
// An X error about a window that is already gone (BadWindow, BadDrawable:
// a window closed from outside) is no reason to end: it is dropped.
//
// The signal handlers only write to a pipe that the event loop watches; the
// work runs there, between two callbacks. The display lost cannot wait for
// the loop: Xlib's handler does the work and ends the program itself.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

constexpr const char* ENDING_COUNTERS_FILE = "/tmp/save.acc";

struct EndingHooks {
    // The text of the counters that would be lost with the program (ISO
    // 8859-1, as the windows show it); "" when there are none.
    std::string (*counters_at_risk)();
    // Called before the close requests: what must reach the router first
    // (the line monitor's stop); may be null.
    void (*before_close)();
};

// Watches for the endings above on `app`'s event loop and `display`. A
// signal that was ignored when the program started (SIGHUP under nohup,
// SIGINT of a job in the background) stays ignored. Once per process.
void ending_watch(XtAppContext app, Display* display, const EndingHooks& hooks);

// Xlib's error handler as ending_watch installs it: 0 for an error about a
// window already gone; any other error is said on standard error as Xlib
// says it, and ends the program.
int ending_x_error(Display* display, XErrorEvent* event);

// Keeps the counters at risk (as above) and names the file on standard
// error; returns the name they were saved under, "" when there were none or
// no file took them.
std::string ending_keep_counters(const EndingHooks& hooks);
