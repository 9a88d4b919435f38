#include "report_stream.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "config_file.h"
#include "globals.h"
#include "notices.h"
#include "out_channel.h"
#include "printable.h"
#include "safe_file.h"
#include "signals.h"
#include "texts.h"

namespace {

UserFile report_file;
int stdout_error = 0;  // the system's reason of the last failed write to standard output
bool to_file = false;  // the reports go to the file named with -f
std::string held;      // what must reach the user, until the stream has it for certain
bool failed = false;
bool whole = false;  // the operation wrote its whole report

bool report_file_open()
{
    return ASCIIOutFile != stdout && ASCIIOutFile != stderr && ASCIIOutFile != nullptr;
}

// Says `format` with the name where output still works: standard error,
// else standard output.
void tell_anywhere(const char* format, const char* name)
{
    std::clearerr(stderr);
    std::fprintf(stderr, format, name);
    std::fflush(stderr);
    // A standard error that takes nothing now may never take it.
    if (std::ferror(stderr) == 0 && !ASCIIStandardErrorChannel().pending())
        return;
    if (ASCIIStandardOutputChannel().pending())
        return;
    std::clearerr(stdout);
    std::fprintf(stdout, format, name);
    std::fflush(stdout);
}

// What only the report held reached neither the report stream nor standard
// error: it goes to a file of the user's own (mode 0600) where the
// emergency copy goes.
void save_held_elsewhere()
{
    SavedName saved{};
    const std::string text = held;
    auto write = [&text](std::FILE* out) {
        return std::fputs(text.c_str(), out) >= 0 && std::fflush(out) == 0;
    };
    if (safe_file_save_shared(ASCII_HELD_REPORT_FILE, EarlierFile::Keep, CFG_EMERGENCY_KEEP_MAX,
                              OtherPlace::Elsewhere, write, &saved)) {
        tell_anywhere(ASCIIText(ASCII_T_REPORT_SAVED_TO), ASCIIPrintable(saved.path).c_str());
        return;
    }
    tell_anywhere(ASCIIText(ASCII_T_REPORT_NOT_SAVED), ASCII_HELD_REPORT_FILE);
}

// What only the report held goes to standard error, or where the emergency
// copy goes when standard error takes nothing either.
void show_held()
{
    if (held.empty())
        return;
    std::clearerr(stderr);
    std::fputs(ASCIIText(ASCII_T_REPORT_ON_STDERR), stderr);
    std::fputs(held.c_str(), stderr);
    std::fflush(stderr);
    // Standard error went with the terminal (a hang-up), or takes nothing
    // (read by no one, as standard output): the text must not be lost with
    // it.
    if (std::ferror(stderr) != 0 || ASCIIStandardErrorChannel().pending())
        save_held_elsewhere();
    held.clear();
    ASCIIExitStatus = 1;
}

// A report that did not reach its stream fails the run, with one message
// however often it is found. A closed pipe ("| head") is no failure of the
// reports: its SIGPIPE ends the run. What only the report held still goes to
// standard error.
void stream_failed(int error)
{
    // A write that the C library made on its own, while a report was
    // written, failed first: its reason is the one kept.
    if (error == 0 && ASCIIOutFile == stdout)
        error = stdout_error;
    if (!failed && ASCIIEndingSignal() != SIGPIPE) {
        ASCIIReportWriteError(ASCIIReportStreamName(), error);
        ASCIIFail();
    }
    failed = true;
    show_held();
}

// The report file is at its name. A run that failed tells where what only
// the report held went.
void held_is_in_file()
{
    if (!held.empty() && ASCIIExitStatus != 0)
        std::fprintf(stderr, ASCIIText(ASCII_T_REPORT_IN_FILE),
                     ASCIIPrintable(ASCIIFileName).c_str());
    held.clear();
}

// The report file goes to its name when it is the whole report (or the line
// monitor's screens, each of them whole), or when no file is there to lose.
// An unfinished report leaves a file already at the name as it was: what
// only the report held then reaches the user as from a failed stream.
void put_report_file(bool complete)
{
    ASCIIOutFile = stdout;
    // Nothing reported replaces nothing, without a word (UserFile).
    std::FILE* stream = report_file.stream();
    const bool reported = stream != nullptr && std::fflush(stream) == 0 && std::ftell(stream) > 0;
    if (!complete && reported && report_file.replaces()) {
        report_file.discard();
        std::fprintf(stderr, ASCIIText(ASCII_T_REPORT_FILE_KEPT),
                     ASCIIPrintable(ASCIIFileName).c_str());
        show_held();
        return;
    }
    if (!report_file.commit()) {
        stream_failed(errno);
        ASCIIExitStatus = 1;
        return;
    }
    held_is_in_file();
}

// A failure ends the program with exit(): the report is unfinished.
void commit_report_at_exit()
{
    if (!report_file_open())
        return;
    put_report_file(ASCIIProgram == ASCII_OP_LINEMONITOR);
}

}  // namespace

namespace {

ssize_t stdout_write(void* /*cookie*/, const char* data, size_t size)
{
    ASCIIOutChannel& channel = ASCIIStandardOutputChannel();
    if (!channel.put(data, size)) {
        stdout_error = channel.error();
        errno = stdout_error;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

// A run that ends by exit() (a failure of the router, of the start-up)
// gives what it wrote the same few seconds as one that ends in order.
void drain_at_exit()
{
    std::fflush(stdout);
    std::fflush(stderr);
    ASCIIDrainAtEnd(ASCIIStandardOutputChannel());
    ASCIIDrainAtEnd(ASCIIStandardErrorChannel());
}

}  // namespace

void ASCIIWatchStandardOutput()
{
    static bool watching = false;
    if (watching)
        return;
    cookie_io_functions_t functions{nullptr, stdout_write, nullptr, nullptr};
    FILE* stream = fopencookie(nullptr, "w", functions);
    if (stream == nullptr)
        return;
    std::setvbuf(stream, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    std::fflush(stdout);
    FILE* old = stdout;
    // Every report and echo of the program names stdout.
    stdout = stream;
    if (ASCIIOutFile == old)
        ASCIIOutFile = stream;
    watching = true;
    std::atexit(drain_at_exit);
}

const char* ASCIIReportStreamName()
{
    return to_file ? ASCIIFileName.c_str() : "/dev/stdout";
}

int ASCIIOpenReportStream()
{
    if (ASCIIFileName.empty() || ASCIIProgram == ASCII_OP_LINETARGET ||
        ASCIIProgram == ASCII_OP_SAVECONFIG)
        return 1;
    std::fprintf(stderr, ASCIIMsg("Output directed to %s\n", "Ausgabeumlenkung nach %s\n"),
                 ASCIIPrintable(ASCIIFileName).c_str());
    if (!report_file.open(ASCIIFileName.c_str(), NewFileMode::Umask)) {
        ASCIIReportWriteError(ASCIIFileName.c_str(), errno);
        return 0;
    }
    ASCIIOutFile = report_file.stream();
    to_file = true;
    static bool at_exit = false;
    if (!at_exit)
        at_exit = std::atexit(commit_report_at_exit) == 0;
    return 1;
}

void ASCIIWriteHeldReport(const std::string& text)
{
    held += text;
    if (ASCIIOutFile == nullptr || failed) {
        stream_failed(EBADF);
        return;
    }
    std::fputs(text.c_str(), ASCIIOutFile);
}

void ASCIIFlushReportStream()
{
    if (ASCIIOutFile == nullptr)
        return;
    errno = 0;
    if (std::fflush(ASCIIOutFile) != 0 || std::ferror(ASCIIOutFile) != 0) {
        stream_failed(errno);
        return;
    }
    ASCIIPushOutput();
    if (ASCIIOutFile != stdout)
        return;
    ASCIIOutChannel& channel = ASCIIStandardOutputChannel();
    if (channel.error() != 0) {
        stdout_error = channel.error();
        stream_failed(stdout_error);
        return;
    }
    // Standard output has it once it took all; a file has it only once it
    // is at its name.
    if (!channel.pending())
        held.clear();
}

namespace {

// Standard output took nothing until the end's deadline, or a signal ended
// the wait: what only the report held goes to a file of the user's own.
void stdout_stalled(bool timed_out)
{
    if (timed_out && !failed) {
        std::fprintf(stderr, ASCIIText(ASCII_T_OUTPUT_STALLED), "/dev/stdout",
                     ASCII_OUTPUT_WAIT_MS / 1000);
        ASCIIExitStatus = 1;
    }
    failed = true;
    if (held.empty())
        return;
    save_held_elsewhere();
    held.clear();
    ASCIIExitStatus = 1;
}

}  // namespace

void ASCIICloseReportStream()
{
    if (ASCIIOutFile == stderr || ASCIIOutFile == nullptr)
        return;
    if (ASCIIOutFile == stdout) {
        ASCIIFlushReportStream();
        if (failed)
            return;
        ASCIIOutChannel& channel = ASCIIStandardOutputChannel();
        switch (ASCIIDrainAtEnd(channel)) {
        case ASCIIOutChannel::Drained::ALL:
            held.clear();
            break;
        case ASCIIOutChannel::Drained::FAILED:
            stdout_error = channel.error();
            stream_failed(stdout_error);
            break;
        case ASCIIOutChannel::Drained::TIMED_OUT:
            stdout_stalled(true);
            break;
        case ASCIIOutChannel::Drained::STOPPED:
            stdout_stalled(false);
            break;
        }
        return;
    }
    put_report_file(ASCIIProgram == ASCII_OP_LINEMONITOR || (whole && !failed));
}

void ASCIIReportIsWhole()
{
    whole = true;
}
