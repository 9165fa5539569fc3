#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/linux/board_choice/host_bus.h"
#include "platform/linux/live_view/live_terminal.h"
#include "platform/linux/run_end/run_end.h"
#include "platform/linux/runtime/linux_console_host.h"
#include "platform/runtime.h"

// A program's keys under Linux: while the live screen shows, the terminal's
// keys as the live keyboard reads them, raw and unechoed; otherwise
// standard input as it comes, a pipe, a file or a terminal in its own mode.

namespace {

constexpr int keysFd = STDIN_FILENO;
// Frames keep coming while a program waits for a key.
constexpr int waitSliceMs = 1000 / static_cast<int>(liveFramesPerSecond);

std::uint8_t pending[256];
int pendingAt = 0;
int pendingEnd = 0;
bool endOfInput = false;

// Takes in what standard input holds, waiting up to timeoutMs (-1: for
// ever). False when nothing came.
bool fillPending(int timeoutMs)
{
    if (pendingAt < pendingEnd) {
        return true;
    }
    if (endOfInput) {
        return false;
    }
    pollfd in{keysFd, POLLIN, 0};
    const int ready = poll(&in, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) {
        endRunOnStopSignal();
    }
    if (ready <= 0) {
        return false;
    }
    const ssize_t n = read(keysFd, pending, sizeof pending);
    if (n < 0) {
        // A read error ends the input as the end of a file does.
        endOfInput = errno != EINTR && errno != EAGAIN;
        endRunOnStopSignal();
        return false;
    }
    if (n == 0) {
        endOfInput = true;
        return false;
    }
    pendingAt = 0;
    pendingEnd = static_cast<int>(n);
    return true;
}

int takePending()
{
    return pendingAt < pendingEnd ? pending[pendingAt++] : -1;
}

}  // namespace

int pollKey()
{
    endRunOnStopSignal();
    flushConsoleLine();
    if (pendingAt < pendingEnd) {
        return takePending();
    }
    if (liveTerminalReadsKeys()) {
        const auto key = takeLiveTerminalKey();
        return key ? *key : -1;
    }
    return fillPending(0) ? takePending() : -1;
}

bool keyWaiting()
{
    flushConsoleLine();
    if (liveTerminalReadsKeys()) {
        // The key looked at stays for the next read.
        if (pendingAt == pendingEnd) {
            if (const auto key = takeLiveTerminalKey()) {
                pending[0] = *key;
                pendingAt = 0;
                pendingEnd = 1;
            }
        }
        return pendingAt < pendingEnd;
    }
    return fillPending(0);
}

int readKey()
{
    flushConsoleLine();
    for (;;) {
        endRunOnStopSignal();
        if (liveTerminalReadsKeys()) {
            if (pendingAt < pendingEnd) {
                return takePending();
            }
            if (const auto key = takeLiveTerminalKey()) {
                return *key;
            }
            hostBus().serviceNow();
            pollfd in{keysFd, POLLIN, 0};
            poll(&in, 1, waitSliceMs);
            continue;
        }
        if (fillPending(-1)) {
            return takePending();
        }
        if (endOfInput) {
            return -1;
        }
    }
}
