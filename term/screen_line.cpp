#include "screen_line.h"

#include <cerrno>
#include <cstdio>
#include <sys/types.h>
#include <unistd.h>

#include "out_channel.h"

namespace {

enum class Last {
    PLAIN,     // a message, or nothing; the writer ends its own lines
    PROMPT,    // a prompt waits for its line
    PROGRESS,  // the progress line, to be cleared before anything else
};

Last last = Last::PLAIN;
size_t progress_width = 0;  // characters of the progress line shown
bool own_write = false;     // a prompt or the progress line is being written
bool watching = false;

// What standard error does not take now is written later: a reader that
// stopped reading never holds the run.
bool write_all(const char* data, size_t size)
{
    return ASCIIStandardErrorChannel().put(data, size);
}

void clear_progress()
{
    std::string blank = "\r" + std::string(progress_width, ' ') + "\r";
    write_all(blank.data(), blank.size());
    progress_width = 0;
}

// Before anything but a prompt or the progress line itself.
void make_room()
{
    if (last == Last::PROMPT)
        write_all("\n", 1);
    else if (last == Last::PROGRESS)
        clear_progress();
    last = Last::PLAIN;
}

ssize_t stderr_write(void* /*cookie*/, const char* data, size_t size)
{
    if (size == 0)
        return 0;
    if (!own_write)
        make_room();
    if (!write_all(data, size))
        return -1;
    return static_cast<ssize_t>(size);
}

// Writes through stderr as the prompt or progress it is.
void own(const std::string& text)
{
    own_write = true;
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    own_write = false;
}

}  // namespace

void ASCIIWatchStandardError()
{
    if (watching)
        return;
    cookie_io_functions_t functions{nullptr, stderr_write, nullptr, nullptr};
    FILE* stream = fopencookie(nullptr, "w", functions);
    if (stream == nullptr)
        return;
    std::setvbuf(stream, nullptr, _IONBF, 0);
    std::fflush(stderr);
    // The C library lets the standard streams be replaced, and every message
    // of the program names stderr.
    stderr = stream;
    watching = true;
}

void ASCIIPrompt(const std::string& text)
{
    if (last == Last::PROGRESS)
        clear_progress();
    own(text);
    last = Last::PROMPT;
}

void ASCIILineTyped()
{
    // The echo ended a progress line just as well: it stays as it stands.
    last = Last::PLAIN;
    progress_width = 0;
}

int ASCIIShowProgress(const std::string& text)
{
    if (last == Last::PROMPT || !ASCIIProgressPossible())
        return 0;
    std::string line = "\r" + text;
    if (text.size() < progress_width)
        line += std::string(progress_width - text.size(), ' ') + "\r" + text;
    own(line);
    progress_width = text.size();
    last = Last::PROGRESS;
    return 1;
}

int ASCIIProgressPossible()
{
    return watching && isatty(STDERR_FILENO) ? 1 : 0;
}

void ASCIIClearProgress()
{
    if (last != Last::PROGRESS)
        return;
    clear_progress();
    last = Last::PLAIN;
}

void ASCIIEndScreenLine()
{
    std::fflush(stderr);
    make_room();
}

int ASCIIPromptStands()
{
    return last == Last::PROMPT ? 1 : 0;
}
