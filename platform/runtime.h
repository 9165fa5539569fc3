#pragma once

#include <cstdint>

// What the run-time offers a bench program beside the port operations and
// std::cout: keys and elapsed time. Each host links its own bodies.

// Keys: the bytes typed, oldest first. On the bare PC the PC keyboard and
// COM1, under Linux standard input.
bool keyWaiting();
int readKey();  // waits for one; 0-255, or -1 at the end of input
int pollKey();  // -1 when none is waiting

// Elapsed time, monotonic, since the program started. On the simulated
// board this is the board's virtual time, which advances only by the bus
// cycles spent, so a program waits with waitMicroseconds instead of
// watching the clock.
std::uint64_t elapsedMicroseconds();
void waitMicroseconds(std::uint64_t microseconds);
