#pragma once

#include <cstdint>

class SimBoard;

// The host's time as the real board's program sees it: read, and slept
// on. A test gives its own, so that what it sees is the clock's arithmetic
// and not the machine's load.
struct HostTime {
    std::uint64_t (*nowNs)();
    void (*sleepNs)(std::uint64_t ns);
};
extern const HostTime systemTime;

// The clock a program's elapsedMicroseconds and waitMicroseconds use, and
// with them the C library's clocks and sleeps: the simulated board's
// virtual time, so a run's timing is the same to the microsecond every
// time; or, for the real board (nullptr), the host's time and a real
// sleep. Time counts from this call.
void startProgramClock(SimBoard* board, const HostTime& host = systemTime);
