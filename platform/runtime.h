#pragma once

#include <cstdint>

// The services a bench program gets from its host beyond the board's ports.
// Declarations only: each host links its own bodies, like board/ports.h.

// Keys: readKey blocks and returns 0-255, or -1 at the end of input;
// pollKey returns -1 when no key is waiting.
bool keyWaiting();
int readKey();
int pollKey();

// Monotonic time since start. A program must not spin on the clock: on the
// simulated board time moves only with bus cycles, so waiting is a service.
std::uint64_t elapsedMicroseconds();
void waitMicroseconds(std::uint64_t us);
