#include "platform/baremetal/end/program_end.h"

#include <charconv>

#include "console/console_host.h"
#include "console/text_console.h"
#include "platform/baremetal/devices/com1.h"
#include "platform/baremetal/devices/framebuffer_console.h"
#include "platform/bench_program.h"

namespace {

// The status as Linux hands it to the parent: its low byte.
constexpr int statusMask = 0xFF;

void writeOnConsole(const char* text, const char* end)
{
    for (; text != end; ++text) {
        writeConsoleText(*text);
    }
}

void sendOnCom1(const char* text, const char* end)
{
    for (; text != end; ++text) {
        if (*text == '\n') {
            callHostChannel(hostChannel::putChar, '\r', 0);
        }
        callHostChannel(hostChannel::putChar, *text, 0);
    }
}

bool rowIsBlank(std::int32_t row)
{
    for (std::int32_t column = 0; column < screenColumns; ++column) {
        if ((screenAddress[row * screenColumns + column] & 0xFF) != ' ') {
            return false;
        }
    }
    return true;
}

// The screen's last line of text, without its trailing blanks, for COM1:
// where a program writes its verdict.
void sendLastScreenLine()
{
    std::int32_t row = cursorPos / screenColumns;
    if (cursorPos % screenColumns == 0 || rowIsBlank(row)) {
        --row;
    }
    while (row >= 0 && rowIsBlank(row)) {
        --row;
    }
    if (row < 0) {
        return;
    }
    char line[screenColumns + 1];
    std::int32_t length = 0;
    for (std::int32_t column = 0; column < screenColumns; ++column) {
        line[column] = static_cast<char>(screenAddress[row * screenColumns + column] & 0xFF);
        if (line[column] != ' ') {
            length = column + 1;
        }
    }
    line[length] = '\n';
    sendOnCom1(line, line + length + 1);
}

}  // namespace

void haltForever()
{
    for (;;) {
        asm volatile("cli; hlt");
    }
}

// The line stands on its own line, on the console and, when the console is
// the screen, on COM1 too, after the screen's last line; a framebuffer is
// painted to the end before the machine stops.
void endProgram(int status)
{
    char line[80];
    char* end = line;
    for (const char* at = benchProgram.name; *at != '\0' && end != line + 40; ++at) {
        *end++ = *at;
    }
    for (const char* at = ": exit status "; *at != '\0'; ++at) {
        *end++ = *at;
    }
    end = std::to_chars(end, line + sizeof line - 1, status & statusMask).ptr;
    *end++ = '\n';

    const bool lineOpen = consoleSink == ConsoleSink::screen     ? cursorPos % screenColumns != 0
                          : consoleSink == ConsoleSink::hostChannel ? com1::lineOpen()
                                                                    : false;
    const bool com1Too =
        consoleSink == ConsoleSink::screen && callHostChannel(hostChannel::probe, 0, 0) == hostChannel::attached;
    if (lineOpen) {
        writeConsoleText('\n');
    }
    if (com1Too) {
        sendLastScreenLine();
    }
    writeOnConsole(line, end);
    if (com1Too) {
        sendOnCom1(line, end);
    }
    asm volatile("cli");
    paintRemainingCells();
    haltForever();
}
