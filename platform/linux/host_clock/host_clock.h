#pragma once

#include <cstdint>

#include "platform/virtual_epoch.h"

// The host's own clock, for the host's own timing (frames, budgets, the
// cost of a slice of virtual time): always the system's, whatever time the
// program sees.
std::uint64_t monotonicNs();
// The same from the coarse clock: read in a few nanoseconds, a few
// milliseconds apart.
std::uint64_t coarseMonotonicNs();
// Sleeps for real; a signal may end it early.
void sleepNs(std::uint64_t ns);

// The time a program sees through the C library's clocks and sleeps
// (clock_gettime and so std::chrono's clocks, gettimeofday, time,
// nanosleep and so std::this_thread::sleep_for, clock_nanosleep, usleep,
// sleep), which every program linking this is wrapped to at link time.
// Without a virtual clock they are the host's own.
struct VirtualClock {
    std::uint64_t (*nowNs)();      // since the program started
    void (*waitNs)(std::uint64_t ns);  // moves the time on by at least ns
};
// nullptr: the host's clocks again.
void useVirtualClock(const VirtualClock* clock);
