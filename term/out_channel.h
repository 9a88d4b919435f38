// Standard output and standard error as the program writes them: a reader
// that stops reading (a pager left open, a stalled consumer of a pipe) must
// never hold the run. What a descriptor does not take at once is kept, in
// order, and written as it takes it between two passes of the loop; only at
// the end of the run is it waited for, and then for a few seconds at the
// most, cut short by a signal.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

// How long the end of a run waits for its output to be taken.
constexpr int ASCII_OUTPUT_WAIT_MS = 3000;

// What a channel keeps at the most before it counts as failed: the line
// monitor writes a screen a second to an output that may never be read.
constexpr size_t ASCII_OUTPUT_KEEP_MAX = 1 << 20;

class ASCIIOutChannel {
public:
    explicit ASCIIOutChannel(int fd) : fd_(fd) {}

    // Takes `size` bytes: what the descriptor takes now is written, the rest
    // kept behind what is kept already. False once the descriptor failed
    // (error()).
    bool put(const char* data, size_t size);

    // Writes of what is kept what the descriptor takes now, without
    // waiting. False once the descriptor failed.
    bool push();

    enum class Drained {
        ALL,        // everything is written
        FAILED,     // the descriptor failed (error())
        TIMED_OUT,  // the deadline came first
        STOPPED,    // `stop` said so
    };
    // Waits for the descriptor until all that is kept is written, the
    // deadline passes, or `stop` returns true (asked before every wait,
    // and again whenever a signal cuts one short).
    Drained drain(std::chrono::steady_clock::time_point deadline,
                  const std::function<bool()>& stop);

    bool pending() const { return kept_.size() > sent_; }
    // The system's reason (an errno value) of the failure, 0 while none.
    int error() const { return error_; }
    int fd() const { return fd_; }

private:
    int fd_;
    std::string kept_;
    size_t sent_ = 0;  // bytes of kept_ already written
    int error_ = 0;
};

// The channels of descriptors 1 and 2.
ASCIIOutChannel& ASCIIStandardOutputChannel();
ASCIIOutChannel& ASCIIStandardErrorChannel();

// Writes what the two take now (every pass of the loop).
void ASCIIPushOutput();

// The deadline of the end of the run: ASCII_OUTPUT_WAIT_MS from the first
// call.
std::chrono::steady_clock::time_point ASCIIOutputDeadline();

// Waits, until the end's deadline, for `channel` to take what it keeps; an
// ending signal that comes meanwhile stops the wait at once.
ASCIIOutChannel::Drained ASCIIDrainAtEnd(ASCIIOutChannel& channel);
