#include "report_stream.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "config_file.h"
#include "globals.h"
#include "host_services.h"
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
    if (std::ferror(stderr) == 0)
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
    if (held.empty())
        return;
    std::clearerr(stderr);
    std::fputs(ASCIIText(ASCII_T_REPORT_ON_STDERR), stderr);
    std::fputs(held.c_str(), stderr);
    std::fflush(stderr);
    // Standard error went with the terminal (a hang-up): the text must
    // not be lost with it.
    if (std::ferror(stderr) != 0)
        save_held_elsewhere();
    held.clear();
    ASCIIExitStatus = 1;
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

// A failure ends the program with exit(): what was reported up to then is
// the run's report all the same.
void commit_report_at_exit()
{
    if (!report_file_open())
        return;
    ASCIIOutFile = stdout;
    if (!report_file.commit()) {
        stream_failed(errno);
        return;
    }
    held_is_in_file();
}

}  // namespace

namespace {

ssize_t stdout_write(void* /*cookie*/, const char* data, size_t size)
{
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(STDOUT_FILENO, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            stdout_error = errno;
            return -1;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(size);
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
    // Standard output has it; a file has it only once it is at its name.
    if (ASCIIOutFile == stdout)
        held.clear();
}

void ASCIICloseReportStream()
{
    if (ASCIIOutFile == stderr || ASCIIOutFile == nullptr)
        return;
    if (ASCIIOutFile == stdout) {
        ASCIIFlushReportStream();
        return;
    }
    ASCIIOutFile = stdout;
    if (!report_file.commit()) {
        stream_failed(errno);
        ASCIIExitStatus = 1;
        return;
    }
    held_is_in_file();
}
