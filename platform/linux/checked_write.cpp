#include "platform/linux/checked_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

int writeAll(int fd, const void* data, std::size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        // The stop handlers do not restart a call, so a write blocked on a
        // reader that never reads returns EINTR and the run can end.
        if (stopSignal != 0) {
            return EINTR;
        }
        const ssize_t written = write(fd, next, size);
        if (written >= 0) {
            next += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd writable{fd, POLLOUT, 0};
            if (poll(&writable, 1, -1) < 0 && errno != EINTR) {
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
        return RunEnded{128 + stopSignal};
    }
    if (error == EPIPE) {
        return RunEnded{128 + SIGPIPE};
    }
    // Said once, by main(), after the run: only one failure ends it.
    static char why[400];
    std::snprintf(why, sizeof why, "%s: %s", what, std::strerror(error));
    return RunEnded{1, why};
}
