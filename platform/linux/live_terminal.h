#pragma once

#include <unistd.h>

#include <cstdint>
#include <optional>

#include "platform/linux/cp437.h"

class SimBoard;
class TerminalDisplay;

// The live terminal: the console's cells drawn on it with a status line
// below, and on the simulated board the keyboard setting port A's input
// lines. All of it runs from the host bus's service call, in the echo
// loop's own thread, at most 60 frames a second.
struct LiveTerminalSetup {
    TerminalDisplay* display = nullptr;  // draws the cells on the terminal behind displayFd; none when null
    bool keyboard = false;               // keys typed on keyboardFd set port A's lines
    int displayFd = STDOUT_FILENO;
    int keyboardFd = STDIN_FILENO;
    SimBoard* board = nullptr;  // the simulated board; nullptr for the real one
    GlyphSet glyphs = GlyphSet::utf8;
};

inline constexpr std::int64_t liveFramesPerSecond = 60;

// False, after one line on stderr, when the terminal cannot be drawn on.
bool startLiveTerminal(const LiveTerminalSetup& setup);

// Puts the terminal back; the display's counters stay readable.
void stopLiveTerminal();

// True while the terminal's keys are read raw here: the live screen shows.
bool liveTerminalReadsKeys();

// For a program that reads keys: the next key typed, if any. From its first
// call on the keys are the program's; they no longer set port A.
std::optional<std::uint8_t> takeLiveTerminalKey();

// Draws a frame if one is due; for a program that waits on keys or time and
// makes no port access meanwhile.
void serviceLiveTerminalNow();
