#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/linux/output_files/checked_write.h"

namespace {

struct Pipe {
    Pipe() { EXPECT_EQ(pipe(ends), 0); }
    ~Pipe()
    {
        close(ends[0]);
        close(ends[1]);
    }
    int ends[2] = {-1, -1};
};

TEST(CheckedWriteTest, OutputFailureEndsTheRunAsUnixToolsDo)
{
    struct Case {
        const char* name;
        int error;
        int signal;
        int exitCode;
        const char* why;
    };
    const Case cases[] = {
        {"stop signal", EINTR, SIGTERM, 128 + SIGTERM, nullptr},
        {"reader gone, quietly", EPIPE, 0, 128 + SIGPIPE, nullptr},
        {"full disk", ENOSPC, 0, 1, "standard output: No space left on device"},
        {"closed descriptor", EBADF, 0, 1, "standard output: Bad file descriptor"},
        {"device error", EIO, 0, 1, "standard output: Input/output error"},
    };
    for (const Case& c : cases) {
        stopSignal = c.signal;
        const RunEnded ended = outputFailure(c.error, "standard output");
        EXPECT_EQ(ended.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(ended.why == nullptr ? std::string("(none)") : ended.why, c.why == nullptr ? "(none)" : c.why)
            << c.name;
    }
    stopSignal = 0;
}

// A non-blocking pipe that fills is waited on, and every byte arrives.
TEST(CheckedWriteTest, FullNonBlockingPipeIsWaitedOnNotDropped)
{
    Pipe p;
    fcntl(p.ends[1], F_SETFL, O_NONBLOCK);
    const std::string sent(4 * 65536 + 7, 'x');
    std::string received;
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        close(p.ends[1]);
        char chunk[4096];
        std::size_t total = 0;
        for (ssize_t n; (n = read(p.ends[0], chunk, sizeof chunk)) > 0;) {
            total += static_cast<std::size_t>(n);
            usleep(200);  // slower than the writer
        }
        _exit(total == 4 * 65536 + 7 ? 0 : 1);
    }
    close(p.ends[0]);
    p.ends[0] = -1;
    EXPECT_EQ(writeAll(p.ends[1], sent.data(), sent.size()), 0);
    close(p.ends[1]);
    p.ends[1] = -1;
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader did not get every byte";
}

TEST(CheckedWriteTest, PendingStopSignalWritesNothing)
{
    Pipe p;
    stopSignal = SIGINT;
    EXPECT_EQ(writeAll(p.ends[1], "x", 1), EINTR);
    stopSignal = 0;
    fcntl(p.ends[0], F_SETFL, O_NONBLOCK);
    char byte = 0;
    EXPECT_EQ(read(p.ends[0], &byte, 1), -1);
}

// The stop signals' handler, as the host installs it: no restarted calls.
int signalsHeard = 0;

void onStop(int signal)
{
    ++signalsHeard;
    stopSignal = signal;
    stopWaitingWrite();
}

// A write blocked on a reader that never reads, and a wait on a full
// non-blocking pipe, each end at a stop signal; and after the handler has
// jumped out of the write, the next stop signal is heard as the first was.
TEST(CheckedWriteTest, StopSignalEndsABlockedWriteOrWaitAndTheNextIsStillHeard)
{
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    const std::string block(1 << 20, 'x');
    for (const bool nonBlocking : {false, true}) {
        Pipe p;
        if (nonBlocking) {
            fcntl(p.ends[1], F_SETFL, O_NONBLOCK);
        }
        signalsHeard = 0;
        stopSignal = 0;
        ualarm(100000, 0);
        EXPECT_EQ(writeAll(p.ends[1], block.data(), block.size()), EINTR) << nonBlocking;
        EXPECT_EQ(stopSignal, SIGALRM);
        stopSignal = 0;
        raise(SIGALRM);
        // Not heard, it would stay blocked and the next write never end.
        ASSERT_EQ(signalsHeard, 2) << "the signal is still blocked after the jump; non-blocking " << nonBlocking;
        stopSignal = 0;
    }
    sigaction(SIGALRM, &previous, nullptr);
}

TEST(CheckedWriteTest, ReaderGoneIsEpipe)
{
    Pipe p;
    close(p.ends[0]);
    p.ends[0] = -1;
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(writeAll(p.ends[1], "x", 1), EPIPE);
    std::signal(SIGPIPE, previous);
}

}  // namespace
