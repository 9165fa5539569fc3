#include "platform/linux/live_terminal.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/board_base.h"
#include "platform/linux/frame_clock.h"
#include "platform/linux/host_bus.h"
#include "platform/linux/linux_console_host.h"
#include "platform/linux/live_keyboard.h"
#include "platform/linux/terminal_display.h"
#include "platform/linux/terminal_guard.h"
#include "sim/sim_board.h"
#include "text/number.h"

namespace {

TerminalDisplay* display = nullptr;
LiveKeyboard keyboard;
FrameClock frameClock(liveFramesPerSecond);
int displayFd = -1;
bool keysSetPortA = false;
bool keyboardOn = false;   // keys are read here, if only to be dropped
bool readingKeys = false;  // ... from standard input: they are the program's
bool programTakesKeys = false;
SimBoard* board = nullptr;

// "port A in 0x41 01000001   port B out 0x41 01000001   Ctrl-C to stop"
std::string_view statusLine()
{
    static char line[96];
    char* end = line;
    const auto say = [&end](std::string_view text) {
        for (const char c : text) {
            *end++ = c;
        }
    };
    const auto sayByte = [&end](std::uint8_t byte) {
        end = writeHex(end, byte, 2);
        *end++ = ' ';
        end = writeBits(end, byte);
    };
    if (board != nullptr) {
        say("port A in ");
        sayByte(board->ppi().inputLines(Ppi8255::portA));
        say("   port B out ");
        sayByte(board->ppi().pins(Ppi8255::portB));
    } else {
        say("board at ");
        end = writeHex(end, chosenBoardBase(), 3);
        say("-");
        end = writeHex(end, chosenBoardBase() + boardBase::span - 1, 3);
    }
    say("   Ctrl-C to stop");
    return {line, static_cast<std::size_t>(end - line)};
}

void setPortA(std::uint8_t key)
{
    board->ppi().setInputLines(Ppi8255::portA, key);
}

// Runs between two passes. A key typed waits here for the next call, so
// each byte of a quick burst (an arrow key's escape sequence, a paste) is
// on the lines for a while.
void serviceLiveTerminal()
{
    if (keysSetPortA && !programTakesKeys) {
        if (const auto key = keyboard.nextKey()) {
            setPortA(*key);
        }
    }
    if (!frameClock.due()) {
        return;
    }
    const SuspendHeldOff heldOff;
    if (!holdTerminal()) {
        return;
    }
    if (keyboardOn && !programTakesKeys) {
        keyboard.poll();
        if (!keysSetPortA) {
            while (keyboard.nextKey()) {
            }
        }
    }
    if (displayFd >= 0) {
        display->refresh(hostScreenCells(), statusLine(), takeRepaintRequest());
    }
}

// A descriptor of its own for the terminal, so that not waiting on it
// changes nothing for the shell that shares standard output. Readable too:
// keys typed there with standard input elsewhere are read and dropped.
int openDrawingTerminal(int fd)
{
    char path[256];
    if (const int error = ttyname_r(fd, path, sizeof path); error != 0) {
        std::fprintf(stderr, "%s: cannot find the terminal to draw the screen on: %s (use --console host)\n",
                     program_invocation_short_name, std::strerror(error));
        return -1;
    }
    const int drawing = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (drawing < 0) {
        std::fprintf(stderr, "%s: cannot open %s to draw the screen on: %s (use --console host)\n",
                     program_invocation_short_name, path, std::strerror(errno));
    }
    return drawing;
}

}  // namespace

bool startLiveTerminal(const LiveTerminalSetup& setup)
{
    board = setup.board;
    display = setup.display;
    if (display != nullptr) {
        displayFd = openDrawingTerminal(setup.displayFd);
        if (displayFd < 0) {
            return false;
        }
        display->start(displayFd, setup.glyphs);
    }
    // Keys are read, and dropped when they drive nothing, whenever the
    // screen is drawn: echoed by the terminal they would spoil the picture.
    readingKeys = (setup.keyboard || display != nullptr) && keyboard.start(setup.keyboardFd);
    keyboardOn = readingKeys || (display != nullptr && keyboard.start(displayFd));
    keysSetPortA = readingKeys && setup.keyboard && board != nullptr;
    if (keysSetPortA) {
        // Keys typed before the start count: the first is on the lines for
        // the first pass.
        keyboard.poll();
        if (const auto key = keyboard.nextKey()) {
            setPortA(*key);
        }
    }
    hostBus().setService(serviceLiveTerminal);
    return true;
}

void stopLiveTerminal()
{
    hostBus().setService(nullptr);
    restoreTerminal();
    keyboardOn = false;
    readingKeys = false;
    if (displayFd >= 0) {
        close(displayFd);
        displayFd = -1;
    }
}

bool liveTerminalReadsKeys()
{
    return readingKeys;
}

std::optional<std::uint8_t> takeLiveTerminalKey()
{
    programTakesKeys = true;
    keyboard.poll();
    return keyboard.nextKey();
}

void serviceLiveTerminalNow()
{
    if (keyboardOn || displayFd >= 0) {
        serviceLiveTerminal();
    }
}
