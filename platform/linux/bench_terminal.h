#pragma once

#include <unistd.h>

#include <cstdint>
#include <optional>

class SimBoard;
class TerminalDisplay;

// The live bench on a terminal: the console's cells drawn on it with a
// status line below, and on the simulated board the keyboard setting port
// A's input lines. All of it runs from the host bus's service call, in the
// echo loop's own thread, at most 60 frames a second.
struct BenchTerminalSetup {
    bool display = false;   // draw the cells on the terminal behind displayFd
    bool keyboard = false;  // keys typed on keyboardFd set port A's lines
    int displayFd = STDOUT_FILENO;
    int keyboardFd = STDIN_FILENO;
    SimBoard* board = nullptr;  // the simulated board; nullptr for the real one
};

inline constexpr std::int64_t benchFramesPerSecond = 60;

// False, after one line on stderr, when the terminal cannot be drawn on.
bool startBenchTerminal(const BenchTerminalSetup& setup);

// Puts the terminal back; the display's counters stay readable.
void stopBenchTerminal();

const TerminalDisplay& benchTerminalDisplay();

// True while the terminal's keys are read raw here: the live screen shows.
bool benchTerminalReadsKeys();

// For a program that reads keys: the next key typed, if any. From its first
// call on the keys are the program's; they no longer set port A.
std::optional<std::uint8_t> takeBenchTerminalKey();

// Draws a frame if one is due; for a program that waits on keys or time and
// makes no port access meanwhile.
void serviceBenchTerminalNow();
