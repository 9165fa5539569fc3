#include "platform/linux/runtime/linux_console_host.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

#include "console/console_host.h"
#include "console/text_console.h"
#include "platform/linux/output_files/checked_write.h"
#include "platform/linux/run_end/run_end.h"

namespace {

bool reportScreen = false;
bool answerHostChannel = false;
std::uint16_t cells[screenCells];

// Standard output in whole lines: a stop signal between two bytes of a
// line would leave it torn for its reader (a TAP harness, a log).
// At most a page between writes, as a pipe holds its bytes: a reader
// waiting for a full pipe sees one. One more byte for a line feed added.
constexpr std::size_t mostPending = 4096;
char line[mostPending + 1];
std::size_t lineBytes = 0;
bool wholeLines = false;

// write(2) itself rather than writeAll: a stop signal interrupts it only
// before its first byte (no handler restarts a call), so what is left of
// a line is known exactly and stays for the run's end to write whole.
void writeLine()
{
    std::size_t done = 0;
    int error = 0;
    while (done < lineBytes && error == 0) {
        const ssize_t written = stopSignal != 0 ? -1 : write(STDOUT_FILENO, line + done, lineBytes - done);
        if (written >= 0) {
            done += static_cast<std::size_t>(written);
        } else if (stopSignal == 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{STDOUT_FILENO, POLLOUT, 0};
            poll(&writable, 1, -1);
        } else if (stopSignal != 0 || errno != EINTR) {
            error = stopSignal != 0 ? EINTR : errno;
        }
    }
    std::memmove(line, line + done, lineBytes - done);
    lineBytes -= done;
    // Nothing is kept for a reader that has gone, nor a byte whose moment
    // has passed.
    if (error != EINTR || !wholeLines || stopSignal == SIGPIPE) {
        lineBytes = 0;
    }
    if (error != 0) {
        throw outputFailure(error, "standard output");
    }
}

}  // namespace

void setWholeLines(bool whole)
{
    wholeLines = whole;
}

void flushConsoleLine()
{
    if (lineBytes > 0) {
        writeLine();
    }
}

void endConsoleLine()
{
    if (lineBytes > 0) {
        if (line[lineBytes - 1] != '\n') {
            line[lineBytes++] = '\n';
        }
        writeLine();
    }
}

void setConsoleHostAnswers(bool screen, bool hostChannel)
{
    reportScreen = screen;
    answerHostChannel = hostChannel;
}

std::uint16_t* hostScreenCells()
{
    return cells;
}

std::uint16_t* queryTextScreen()
{
    return reportScreen ? cells : nullptr;
}

std::int32_t callHostChannel(std::int32_t function, std::int32_t arg1, std::int32_t)
{
    if (!answerHostChannel) {
        return 0;
    }
    if (function == hostChannel::probe) {
        return hostChannel::attached;
    }
    if (function == hostChannel::putChar) {
        // Unconverted; a line that cannot go out ends the run.
        const char byte = static_cast<char>(arg1);
        line[lineBytes++] = byte;
        if (!wholeLines || byte == '\n' || lineBytes == mostPending) {
            writeLine();
        }
    }
    return 0;
}
