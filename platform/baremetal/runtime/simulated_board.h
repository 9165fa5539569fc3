#pragma once

#include <cstdint>

// board=sim on the boot line: the program runs against the simulated board
// linked into the image (sim/), armed from the same words the Linux host
// takes as options (platform/bench_setup), in the board's virtual time.

// Whether board=sim chose the simulated board. The port operations ask at
// every access (port_access.cpp); the answer is fixed before the program's
// first access and never changes, so the compiler may ask once for a loop
// of passes (const), and on the real board the test is always predicted.
[[gnu::const, gnu::noinline]] bool simulatedBoardChosen();

// The port operations onto the simulated board, out of the real board's
// way: each access first ends the run at until= or at the pass passes=
// would begin past, as the Linux host's bus does.
[[gnu::cold, gnu::noinline]] void writeSimulatedPort(std::uint16_t address, std::int32_t value);
[[gnu::cold, gnu::noinline]] std::uint8_t readSimulatedPort(std::uint16_t address);

// Takes the boot line's board words out of argv (takeBootWords) and, with
// board=sim, arms the simulated board and puts the clocks on its time;
// after the C library has started, before the program's first access.
// Returns the words left for the program, or -1 after one line on stderr
// saying why the words were refused (the exit status is then 2).
int takeBoardWords(int argc, char** argv);
