#include "host_services.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config_file.h"
#include "firmware_download.h"
#include "globals.h"
#include "notices.h"
#include "out_channel.h"
#include "printable.h"
#include "run_end.h"
#include "screen_line.h"
#include "terminal.h"
#include "safe_file.h"
#include "texts.h"
#include "timers.h"

int ASCIISocketFd = -1;
HostCallback SelCB = nullptr;

int main_register(HostCallback callback, int descriptor)
{
    ASCIISocketFd = descriptor;
    SelCB = callback;
    return 0;
}

int main_add_timer(HostCallback callback, int seconds)
{
    return ASCIISetTimer(static_cast<double>(seconds), 0, callback);
}

int main_add_fine_timer(HostCallback callback, int milliseconds)
{
    return ASCIISetTimer(static_cast<double>(milliseconds) / 1000.0, 1, callback);
}

int ASCIIDoConnectRead()
{
    if (ASCIISocketFd < 0 || SelCB == nullptr)
        return 0;
    pollfd watch{ASCIISocketFd, POLLIN | POLLPRI, 0};
    if (poll(&watch, 1, 0) <= 0)
        return 0;
    // An invalid descriptor would be "ready" on every pass; the reader must
    // only run when there is something to take.
    if (watch.revents & POLLNVAL)
        return 0;
    SelCB();
    return 1;
}

std::optional<std::string> ASCIIReadKeyboard()
{
    std::fflush(stderr);
    std::string line;
    switch (ASCIITerminalRead(&line)) {
    case ASCIIKeyState::NONE:
        return std::nullopt;
    case ASCIIKeyState::END:
        ASCIIAskEnd(true);
        return std::nullopt;
    case ASCIIKeyState::LINE:
        // Hidden typing showed no line end.
        if (!ASCIIEchoIsOff())
            ASCIILineTyped();
        break;
    }
    // While the router is being written, "quit" first asks whether to break
    // the write off (run_end).
    if (line == "quit" && ASCIIWriteUnderWay() == ASCIIWriteState::NONE)
        ASCIIAskEnd(false);
    return line;
}

void ASCIIWaitForEvents(int limit_ms)
{
    pollfd watch[4];
    nfds_t count = 0;
    // Output kept for a reader that was slow wakes the loop once it can go.
    for (ASCIIOutChannel* channel : {&ASCIIStandardOutputChannel(), &ASCIIStandardErrorChannel()})
        if (channel->pending() && channel->error() == 0)
            watch[count++] = pollfd{channel->fd(), POLLOUT, 0};
    if (ASCIISocketFd >= 0 && SelCB != nullptr)
        watch[count++] = pollfd{ASCIISocketFd, POLLIN | POLLPRI, 0};
    int terminal = ASCIITerminalFd();
    if (terminal >= 0)
        watch[count++] = pollfd{terminal, POLLIN, 0};
    int timeout = ASCIITimerWaitMs();
    if (limit_ms >= 0 && (timeout < 0 || limit_ms < timeout))
        timeout = limit_ms;
    // Nothing to wait for at all would block for ever.
    if (count == 0 && timeout < 0)
        return;
    // A signal that interrupts the wait only ends it early; the pass that
    // follows polls everything again.
    poll(watch, count, timeout);
}
