// The writing layer of standard output and standard error: a reader that
// stops reading never makes a write wait; what it does not take is kept in
// order and written once it reads again; the end's wait ends at its
// deadline or when it is told to stop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>

#include "out_channel.h"

namespace {

constexpr int CAPACITY = 4096;

class OutChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe2(fds_, O_CLOEXEC), 0);
        ASSERT_GE(fcntl(fds_[1], F_SETPIPE_SZ, CAPACITY), 0);
        old_pipe_ = signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override
    {
        for (int fd : fds_)
            if (fd >= 0)
                close(fd);
        signal(SIGPIPE, old_pipe_);
    }

    // Everything the pipe holds now, without waiting.
    std::string read_all()
    {
        int flags = fcntl(fds_[0], F_GETFL);
        fcntl(fds_[0], F_SETFL, flags | O_NONBLOCK);
        std::string got;
        char buffer[8192];
        ssize_t n;
        while ((n = read(fds_[0], buffer, sizeof buffer)) > 0)
            got.append(buffer, static_cast<size_t>(n));
        fcntl(fds_[0], F_SETFL, flags);
        return got;
    }

    static std::string text(size_t size)
    {
        std::string t;
        for (size_t i = 0; i < size; ++i)
            t += static_cast<char>('a' + i % 26);
        return t;
    }

    int fds_[2] = {-1, -1};
    void (*old_pipe_)(int) = SIG_DFL;
};

// Three times what the pipe holds is taken without waiting; a reader that
// reads gets it all, in order, as the channel is pushed.
TEST_F(OutChannelTest, KeepsWhatAStalledReaderDoesNotTakeAndWritesItInOrderLater)
{
    ASCIIOutChannel channel(fds_[1]);
    const std::string all = text(3 * CAPACITY + 100);
    ASSERT_TRUE(channel.put(all.data(), all.size()));
    EXPECT_TRUE(channel.pending());
    std::string got = read_all();
    EXPECT_EQ(got.size(), static_cast<size_t>(CAPACITY));
    for (int i = 0; i < 10 && channel.pending(); ++i) {
        ASSERT_TRUE(channel.push());
        got += read_all();
    }
    EXPECT_FALSE(channel.pending());
    EXPECT_EQ(got, all);
    EXPECT_EQ(channel.error(), 0);
}

// The end's wait: a deadline already past, a stop asked for, a reader that
// has read, a reader gone.
TEST_F(OutChannelTest, DrainEndsAtTheDeadlineAtAStopWhenAllIsTakenOrAtAFailure)
{
    using clock = std::chrono::steady_clock;
    ASCIIOutChannel channel(fds_[1]);
    const std::string all = text(CAPACITY + 10);
    ASSERT_TRUE(channel.put(all.data(), all.size()));
    EXPECT_EQ(channel.drain(clock::now(), nullptr), ASCIIOutChannel::Drained::TIMED_OUT);
    int asked = 0;
    EXPECT_EQ(channel.drain(clock::now() + std::chrono::hours(1), [&asked] { return ++asked > 0; }),
              ASCIIOutChannel::Drained::STOPPED);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(read_all().size(), static_cast<size_t>(CAPACITY));
    EXPECT_EQ(channel.drain(clock::now() + std::chrono::hours(1), nullptr),
              ASCIIOutChannel::Drained::ALL);
    EXPECT_EQ(read_all(), all.substr(CAPACITY));

    ASSERT_TRUE(channel.put(all.data(), all.size()));
    close(fds_[0]);
    fds_[0] = -1;
    EXPECT_EQ(channel.drain(clock::now() + std::chrono::hours(1), nullptr),
              ASCIIOutChannel::Drained::FAILED);
    EXPECT_EQ(channel.error(), EPIPE);
    EXPECT_FALSE(channel.put("x", 1));
}

// A reader that never reads does not make the program keep without end.
TEST_F(OutChannelTest, KeepsNoMoreThanItsLimit)
{
    ASCIIOutChannel channel(fds_[1]);
    const std::string block = text(64 * 1024);
    size_t put = 0;
    while (put < 2 * ASCII_OUTPUT_KEEP_MAX && channel.put(block.data(), block.size()))
        put += block.size();
    EXPECT_EQ(channel.error(), ENOBUFS);
    EXPECT_LE(put, ASCII_OUTPUT_KEEP_MAX + CAPACITY);
}

// A descriptor that cannot be written (as a closed standard output is
// guarded) fails at the first put.
TEST_F(OutChannelTest, ADescriptorThatCannotBeWrittenFailsAtOnce)
{
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASCIIOutChannel channel(fd);
    EXPECT_FALSE(channel.put("x", 1));
    EXPECT_EQ(channel.error(), EBADF);
    close(fd);
}

}  // namespace
