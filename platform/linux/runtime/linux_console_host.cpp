#include "platform/linux/runtime/linux_console_host.h"

#include <unistd.h>

#include "console/console_host.h"
#include "console/text_console.h"
#include "platform/linux/output_files/checked_write.h"

namespace {

bool reportScreen = false;
bool answerHostChannel = false;
std::uint16_t cells[screenCells];

}  // namespace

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
        // One byte, unbuffered and unconverted; a byte that cannot go out
        // ends the run.
        const char byte = static_cast<char>(arg1);
        if (const int error = writeAll(STDOUT_FILENO, &byte, 1); error != 0) {
            throw outputFailure(error, "standard output");
        }
    }
    return 0;
}
