#include "report_stream.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "globals.h"
#include "host_services.h"
#include "printable.h"
#include "safe_file.h"
#include "signals.h"
#include "texts.h"

namespace {

UserFile report_file;
bool to_file = false;  // the reports go to the file named with -f
std::string held;      // what must reach the user, until the stream has it for certain
bool failed = false;

bool report_file_open()
{
    return ASCIIOutFile != stdout && ASCIIOutFile != stderr && ASCIIOutFile != nullptr;
}

// A report that did not reach its stream fails the run, with one message
// however often it is found. A closed pipe ("| head") is no failure of the
// reports: its SIGPIPE ends the run. What only the report held still goes to
// standard error.
void stream_failed(int error)
{
    if (!failed && ASCIIEndingSignal() != SIGPIPE) {
        ASCIIReportWriteError(ASCIIReportStreamName(), error);
        ASCIIFail();
    }
    failed = true;
    if (held.empty())
        return;
    std::fputs(ASCIIText(ASCII_T_REPORT_ON_STDERR), stderr);
    std::fputs(held.c_str(), stderr);
    std::fflush(stderr);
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
