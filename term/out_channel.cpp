#include "out_channel.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "signals.h"

namespace {

// A write of at most PIPE_BUF bytes into a pipe that polls writable takes
// all of it at once; a larger one may wait for the reader.
constexpr size_t CHUNK = PIPE_BUF;

// True when the descriptor can take something now, or has an error that a
// write will name.
bool writable_now(int fd)
{
    pollfd watch{fd, POLLOUT, 0};
    if (poll(&watch, 1, 0) <= 0)
        return false;
    return (watch.revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) != 0;
}

}  // namespace

bool ASCIIOutChannel::put(const char* data, size_t size)
{
    if (error_ != 0)
        return false;
    if (sent_ == kept_.size()) {
        kept_.clear();
        sent_ = 0;
    }
    if (kept_.size() - sent_ + size > ASCII_OUTPUT_KEEP_MAX) {
        error_ = ENOBUFS;
        return false;
    }
    kept_.append(data, size);
    return push();
}

bool ASCIIOutChannel::push()
{
    if (error_ != 0)
        return false;
    while (pending() && writable_now(fd_)) {
        const size_t size = std::min(CHUNK, kept_.size() - sent_);
        const ssize_t n = ::write(fd_, kept_.data() + sent_, size);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                break;
            error_ = errno;
            return false;
        }
        sent_ += static_cast<size_t>(n);
    }
    if (!pending()) {
        kept_.clear();
        sent_ = 0;
    }
    return true;
}

ASCIIOutChannel::Drained ASCIIOutChannel::drain(std::chrono::steady_clock::time_point deadline,
                                                const std::function<bool()>& stop)
{
    using namespace std::chrono;
    for (;;) {
        if (!push())
            return Drained::FAILED;
        if (!pending())
            return Drained::ALL;
        // The ending signals wait while `stop` is asked and are let in only
        // by the wait itself: one that comes in between cuts the wait short
        // all the same.
        sigset_t ending, before;
        sigemptyset(&ending);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            sigaddset(&ending, sig);
        sigprocmask(SIG_BLOCK, &ending, &before);
        Drained out = Drained::ALL;
        const auto left = duration_cast<nanoseconds>(deadline - steady_clock::now()).count();
        if (stop && stop()) {
            out = Drained::STOPPED;
        } else if (left <= 0) {
            out = Drained::TIMED_OUT;
        } else {
            pollfd watch{fd_, POLLOUT, 0};
            timespec wait{static_cast<time_t>(left / 1000000000),
                          static_cast<long>(left % 1000000000)};
            ppoll(&watch, 1, &wait, &before);
        }
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (out != Drained::ALL)
            return out;
    }
}

// Never destroyed: the C library flushes the standard streams through them
// after the destructors of an exit() have run.
ASCIIOutChannel& ASCIIStandardOutputChannel()
{
    static ASCIIOutChannel* channel = new ASCIIOutChannel(STDOUT_FILENO);
    return *channel;
}

ASCIIOutChannel& ASCIIStandardErrorChannel()
{
    static ASCIIOutChannel* channel = new ASCIIOutChannel(STDERR_FILENO);
    return *channel;
}

void ASCIIPushOutput()
{
    ASCIIStandardOutputChannel().push();
    ASCIIStandardErrorChannel().push();
}

std::chrono::steady_clock::time_point ASCIIOutputDeadline()
{
    static const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ASCII_OUTPUT_WAIT_MS);
    return deadline;
}

ASCIIOutChannel::Drained ASCIIDrainAtEnd(ASCIIOutChannel& channel)
{
    const int signals_before = ASCIIEndingSignals();
    // A second ask to end ends at once, as everywhere in the run.
    return channel.drain(ASCIIOutputDeadline(), [signals_before] {
        const int now = ASCIIEndingSignals();
        return now > signals_before || now >= 2;
    });
}
