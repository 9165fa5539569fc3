#include "platform/linux/output_files/checked_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/signal_status.h"

namespace {

sigjmp_buf stopJump;
volatile std::sig_atomic_t stopJumpArmed = 0;

// One write or one wait, with the stop signals' jump armed around it.
// -1 and errno EINTR when a stop signal came first.
ssize_t writeOrWait(int fd, const char* bytes, std::size_t size)
{
    // No mask saved (that would be a system call a byte): the handler we
    // leave by the jump has its signal blocked, so it is unblocked here.
    if (sigsetjmp(stopJump, 0) != 0) {
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, stopSignal);
        sigprocmask(SIG_UNBLOCK, &stops, nullptr);
        errno = EINTR;
        return -1;
    }
    stopJumpArmed = 1;
    ssize_t result = -1;
    if (stopSignal != 0) {
        errno = EINTR;
    } else if (size > 0) {
        result = write(fd, bytes, size);
    } else {
        pollfd writable{fd, POLLOUT, 0};
        result = poll(&writable, 1, -1);
    }
    stopJumpArmed = 0;
    return result;
}

}  // namespace

void stopWaitingWrite()
{
    if (stopJumpArmed != 0) {
        stopJumpArmed = 0;
        siglongjmp(stopJump, 1);
    }
}

int writeAll(int fd, const void* data, std::size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        // The stop handlers do not restart a call, so a write blocked on a
        // reader that never reads returns EINTR and the run can end.
        const ssize_t written = writeOrWait(fd, next, size);
        if (written >= 0) {
            next += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (errno == EINTR && stopSignal != 0) {
            return EINTR;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A stop signal during the wait ends the next round.
            if (writeOrWait(fd, nullptr, 0) < 0 && errno != EINTR) {
                return errno;
            }
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

RunEnded outputFailure(int error, const char* what)
{
    if (error == EINTR) {
        return RunEnded{signalExitStatus(stopSignal)};
    }
    if (error == EPIPE) {
        return RunEnded{signalExitStatus(SIGPIPE)};
    }
    // Said once, by main(), after the run: only one failure ends it.
    static char why[400];
    std::snprintf(why, sizeof why, "%s: %s", what, std::strerror(error));
    return RunEnded{1, why};
}
