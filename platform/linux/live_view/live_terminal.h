#pragma once

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/linux/live_view/cp437.h"

class TerminalDisplay;

// The live terminal: the console's cells drawn on it with a status line
// below, and the keys typed handed on as they come. All of it runs from
// serviceLiveTerminal, which the caller calls between two passes in the
// echo loop's own thread; at most 60 frames a second are drawn.
struct LiveTerminalSetup {
    const char* programName = "";        // for the error lines
    const std::uint16_t* cells = nullptr;  // the console's 80x25 cells
    TerminalDisplay* display = nullptr;  // draws the cells on the terminal behind displayFd; none when null
    bool keyboard = false;               // keys typed on keyboardFd go to keyTyped
    int displayFd = STDOUT_FILENO;
    int keyboardFd = STDIN_FILENO;
    GlyphSet glyphs = GlyphSet::utf8;
    std::string_view (*statusLine)() = nullptr;  // below the cells
    // Each key typed, one a service, until the program takes the keys; null
    // when the keys drive nothing.
    void (*keyTyped)(std::uint8_t key) = nullptr;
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

// Hands on a key typed and draws a frame if one is due: between two passes,
// and while a program waits on keys or time and makes no port access.
void serviceLiveTerminal();
