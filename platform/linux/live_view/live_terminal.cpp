#include "platform/linux/live_view/live_terminal.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/linux/live_view/frame_clock.h"
#include "platform/linux/live_view/live_keyboard.h"
#include "platform/linux/live_view/terminal_display.h"
#include "platform/linux/live_view/terminal_guard.h"

namespace {

LiveTerminalSetup setup;
LiveKeyboard keyboard;
FrameClock frameClock(liveFramesPerSecond);
int displayFd = -1;
bool keysHandedOn = false;
bool keyboardOn = false;   // keys are read here, if only to be dropped
bool readingKeys = false;  // ... from standard input: they are the program's
bool programTakesKeys = false;

// A key typed waits here for the next call, so each byte of a quick burst
// (an arrow key's escape sequence, a paste) is on the lines for a while.
void serviceKeysAndScreen()
{
    if (keysHandedOn && !programTakesKeys) {
        if (const auto key = keyboard.nextKey()) {
            setup.keyTyped(*key);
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
        if (!keysHandedOn) {
            while (keyboard.nextKey()) {
            }
        }
    }
    if (displayFd >= 0) {
        setup.display->refresh(setup.cells, setup.statusLine != nullptr ? setup.statusLine() : std::string_view(),
                               takeRepaintRequest());
    }
}

// A descriptor of its own for the terminal, so that not waiting on it
// changes nothing for the shell that shares standard output. Readable too:
// keys typed there with standard input elsewhere are read and dropped.
int openDrawingTerminal(int fd)
{
    char path[256];
    if (const int error = ttyname_r(fd, path, sizeof path); error != 0) {
        std::fprintf(stderr, "%s: cannot find the terminal to draw the screen on: %s (use --console raw)\n",
                     setup.programName, std::strerror(error));
        return -1;
    }
    const int drawing = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (drawing < 0) {
        std::fprintf(stderr, "%s: cannot open %s to draw the screen on: %s (use --console raw)\n",
                     setup.programName, path, std::strerror(errno));
    }
    return drawing;
}

}  // namespace

bool startLiveTerminal(const LiveTerminalSetup& wanted)
{
    setup = wanted;
    if (setup.display != nullptr) {
        displayFd = openDrawingTerminal(setup.displayFd);
        if (displayFd < 0) {
            return false;
        }
        setup.display->start(displayFd, setup.glyphs);
    }
    // Keys are read, and dropped when they drive nothing, whenever the
    // screen is drawn: echoed by the terminal they would spoil the picture.
    readingKeys = (setup.keyboard || setup.display != nullptr) && keyboard.start(setup.keyboardFd);
    keyboardOn = readingKeys || (setup.display != nullptr && keyboard.start(displayFd));
    keysHandedOn = readingKeys && setup.keyboard && setup.keyTyped != nullptr;
    if (keysHandedOn) {
        // Keys typed before the start count: the first is handed on before
        // the first pass.
        keyboard.poll();
        if (const auto key = keyboard.nextKey()) {
            setup.keyTyped(*key);
        }
    }
    return true;
}

void stopLiveTerminal()
{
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

void serviceLiveTerminal()
{
    if (keyboardOn || displayFd >= 0) {
        serviceKeysAndScreen();
    }
}
