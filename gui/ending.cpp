/*
 * Turns an ending from outside (SIGTERM, SIGHUP, SIGINT, a lost display or a fatal X error) into
 * one orderly shutdown. The signal handlers only record the first signal and write a byte to a
 * non-blocking pipe. The Xt event loop reads that pipe in signal_arrived, runs end_from_outside,
 * then re-raises the signal with its default action, so the exit status shows the signal. The
 * lost-display and X-error paths call end_from_outside directly and exit with 1. ending_watch must
 * run first, since it stores the hooks that end_from_outside uses to save the counters and reach
 * the router.
 */
#include "ending.h"

#include <fcntl.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config_file.h"
#include "highstate.h"
#include "locale_text.h"
#include "message_tables.h"
#include "safe_file.h"

namespace {

// The read end is watched by the event loop and the write end is used by note_signal; both stay -1
// until make_signal_pipe succeeds.
int signal_pipe[2] = {-1, -1};
// Only the first signal is kept, so a SIGINT that follows a SIGTERM still ends the program by
// SIGTERM.
volatile sig_atomic_t first_signal = 0;
EndingHooks hooks_in_force = {nullptr, nullptr};
bool watching = false;

constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

// Runs in signal context and so does only async-signal-safe work: a sig_atomic_t store and
// write(2).
void note_signal(int sig)
{
    // errno is restored at the end so the code the signal interrupted sees its own value.
    const int saved_errno = errno;
    if (first_signal == 0)
        first_signal = sig;
    // The reader never looks at the byte's value; only its arrival wakes the loop.
    const char byte = static_cast<char>(sig);
    // A full pipe already holds a wake-up; nothing is lost.
    if (write(signal_pipe[1], &byte, 1) < 0) {
    }
    errno = saved_errno;
}

// A write to a display that is gone fails with EPIPE and reaches the I/O
// error handler, instead of ending the program before it can close the
// router. (A handler, not SIG_IGN: the commands the program starts get
// the default again.)
void ignore_broken_pipe(int) {}

void say(const std::string& text)
{
    const std::string out = text_for_locale(text);
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
}

// Everything that must not be lost, the counters first: they are written
// within moments, while the close requests take up to a second. Runs once.
void end_from_outside()
{
    // An X error raised by the close requests reaches this function again, and that second call
    // returns at once.
    static bool ended = false;
    if (ended)
        return;
    ended = true;
    ending_keep_counters(hooks_in_force);
    if (hooks_in_force.before_close != nullptr)
        hooks_in_force.before_close();
    highstate_abandon_router();
}

[[noreturn]] void end_by_signal(int sig)
{
    // The default action is restored and the signal unblocked so that raise() kills the process.
    // _exit is the fallback if it returns; for SIGTERM (15) that gives 143.
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void signal_arrived(XtPointer, int*, XtInputId*)
{
    char bytes[16];
    // The read end is non-blocking, so the loop drains every queued byte and stops on EAGAIN
    // instead of firing the callback again.
    while (read(signal_pipe[0], bytes, sizeof bytes) > 0) {
    }
    const int sig = first_signal;
    // A wake-up with no signal recorded leaves nothing to do.
    if (sig == 0)
        return;
    end_from_outside();
    end_by_signal(sig);
}

// Xlib ends the process if an I/O error handler returns, so the work is done here and the program
// exits itself.
int display_lost(Display*)
{
    end_from_outside();
    std::exit(1);
}

bool make_signal_pipe()
{
    if (pipe(signal_pipe) != 0)
        return false;
    for (int fd : signal_pipe) {
        // FD_CLOEXEC keeps the pipe out of the commands the program starts. O_NONBLOCK stops the
        // handler from blocking on a full pipe and lets the drain loop end.
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

}  // namespace

std::string ending_keep_counters(const EndingHooks& hooks)
{
    // With no hook, or no text, no file is touched and "" is returned.
    const std::string text = hooks.counters_at_risk != nullptr ? hooks.counters_at_risk() : "";
    if (text.empty())
        return std::string();
    const std::string out = text_for_locale(text);
    auto write = [&out](std::FILE* file) {
        // The write counts as done only if every byte went out and the flush succeeded.
        return std::fwrite(out.data(), 1, out.size(), file) == out.size() && std::fflush(file) == 0;
    };
    SavedName saved{};
    if (safe_file_save_shared(ENDING_COUNTERS_FILE, EarlierFile::Keep, CFG_EMERGENCY_KEEP_MAX,
                              OtherPlace::Elsewhere, write, &saved) == 0) {
        say(added_format(AddedText::EndedCountersLost, ENDING_COUNTERS_FILE));
        return std::string();
    }
    say(added_format(AddedText::EndedCountersSaved, saved.path));
    return saved.path;
}

// Returning 0 lets Xlib carry on after an error about a window that is already gone.
int ending_x_error(Display* display, XErrorEvent* event)
{
    if (event->error_code == BadWindow || event->error_code == BadDrawable)
        return 0;
    char text[256] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "X Error of failed request: %s\n  Major opcode of failed request: %d\n",
                 text, event->request_code);
    std::fflush(stderr);
    end_from_outside();
    std::exit(1);
}

void ending_watch(XtAppContext app, Display* display, const EndingHooks& hooks)
{
    if (watching)
        return;
    watching = true;
    hooks_in_force = hooks;
    // A null display installs no X handlers, but the signal watch is still set up.
    if (display != nullptr) {
        XSetIOErrorHandler(display_lost);
        XSetErrorHandler(ending_x_error);
    }
    // SIGPIPE is handled even when the pipe below cannot be made, which leaves the ending signals
    // at their previous actions.
    struct sigaction pipe_action = {};
    pipe_action.sa_handler = ignore_broken_pipe;
    sigemptyset(&pipe_action.sa_mask);
    sigaction(SIGPIPE, &pipe_action, nullptr);
    if (!make_signal_pipe())
        return;
    XtAppAddInput(app, signal_pipe[0], reinterpret_cast<XtPointer>(XtInputReadMask), signal_arrived,
                  nullptr);
    for (int sig : ENDING_SIGNALS) {
        struct sigaction before = {};
        // A signal that was ignored at startup keeps SIG_IGN.
        if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = note_signal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets system calls interrupted by note_signal resume instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(sig, &action, nullptr);
    }
}
