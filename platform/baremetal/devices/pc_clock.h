#pragma once

#include <time.h>

#include <csignal>
#include <cstdint>

// Marks the program's start for elapsedMicroseconds: one read of the
// time-stamp counter, no port access.
void startPcClock();

// The simulated board's virtual time in place of the PC's (board=sim on the
// boot line), for elapsedMicroseconds, waitMicroseconds and so every clock
// and sleep the C library asks for: nowNs since the program started;
// passNs moving the board's time on by at least ns inside a call, false
// when Ctrl-C came; waitNs the same for the run-time's own waits, which
// end the run at until= or on Ctrl-C (program_stop.h).
struct BoardTime {
    std::uint64_t (*nowNs)();
    bool (*passNs)(std::uint64_t ns);
    void (*waitNs)(std::uint64_t ns);
};
void useBoardTime(const BoardTime* time);

// clock_gettime's reading of a clock, in ns: every clock counts from the
// program's start, but on the board's time the calendar's (CLOCK_REALTIME
// and its kin) from platform/virtual_epoch.h, as under Linux.
std::uint64_t clockReadingNs(clockid_t clock);

// Time passing inside a system call, at least `microseconds` of it (the
// board's at once): false when Ctrl-C cut it short (program_threads.h
// makes that SIGINT).
bool idleInCall(std::uint64_t microseconds);

// The run-time's own wait (waitMicroseconds): the board's waitNs on the
// simulated board; else the PC's clock, false when Ctrl-C came first, and
// ending early once *stop turns nonzero (SIGINT taken in another thread).
bool waitForRunTime(std::uint64_t microseconds, const volatile std::sig_atomic_t* stop);
