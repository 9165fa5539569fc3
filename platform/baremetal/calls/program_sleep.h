#pragma once

#include <linux/time_types.h>
#include <time.h>

#include <cstdint>

// The sleeps the C library asks of the kernel, waited out on the PC's clock
// (pc_clock.cpp), every clock counting from the program's start as
// clock_gettime does. Ctrl-C ends a sleep early with EINTR, SIGINT pending,
// the time left in `remaining` (when given) for a relative one. Each
// returns what the kernel's call would: 0, or a negative errno.

// clock_nanosleep_time64; flags TIMER_ABSTIME or 0.
long sleepOnClock(clockid_t clock, int flags, const __kernel_timespec* time, __kernel_timespec* remaining);

// clock_nanosleep with the 32-bit time, and nanosleep (on CLOCK_MONOTONIC).
long sleepOnClock32(clockid_t clock, int flags, const timespec* time, timespec* remaining);

// A time as a call gives it, in microseconds rounded up (a wait never ends
// before its time); false when the kernel would refuse it (EINVAL):
// negative, or nanoseconds outside a second.
bool timeInMicroseconds(long long seconds, long long nanoseconds, std::uint64_t& microseconds);

// When `clock` will read `reading` (microseconds), on the program's clock
// (microseconds since the start); now when it has passed.
std::uint64_t programTimeAt(clockid_t clock, std::uint64_t reading);

// Waits until the program's clock reads `until` (microseconds since the
// start); at once when it has passed. False when Ctrl-C ended it first
// (SIGINT then pending).
bool sleepUntil(std::uint64_t until);

