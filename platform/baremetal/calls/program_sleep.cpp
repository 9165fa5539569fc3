#include "platform/baremetal/calls/program_sleep.h"

#include <cerrno>
#include <cstdint>

#include "platform/baremetal/calls/program_pointers.h"
#include "platform/baremetal/devices/pc_clock.h"
#include "platform/runtime.h"
#include "platform/saturating.h"

namespace {

constexpr long long nanosecondsPerSecond = 1'000'000'000;
// What one wait is handed at most, well within the clock's arithmetic;
// longer sleeps wait again.
constexpr std::uint64_t longestWait = std::uint64_t{1} << 32;
// Longer than any PC runs, and no overflow in microseconds.
constexpr long long longestSleepSeconds = 1LL << 40;

bool knownClock(clockid_t clock)
{
    switch (clock) {
    case CLOCK_REALTIME:
    case CLOCK_MONOTONIC:
    case CLOCK_PROCESS_CPUTIME_ID:
    case CLOCK_MONOTONIC_RAW:
    case CLOCK_REALTIME_COARSE:
    case CLOCK_MONOTONIC_COARSE:
    case CLOCK_BOOTTIME:
    case CLOCK_TAI:
        return true;
    default:
        return false;
    }
}

long sleepFor(clockid_t clock, int flags, long long seconds, long long nanoseconds)
{
    if (!knownClock(clock)) {
        return -EINVAL;
    }
    std::uint64_t asked = 0;
    if (!timeInMicroseconds(seconds, nanoseconds, asked)) {
        return -EINVAL;
    }
    sleepUntil((flags & TIMER_ABSTIME) != 0 ? programTimeAt(clock, asked) : saturatingSum(elapsedMicroseconds(), asked));
    return 0;
}

}  // namespace

bool timeInMicroseconds(long long seconds, long long nanoseconds, std::uint64_t& microseconds)
{
    if (seconds < 0 || nanoseconds < 0 || nanoseconds >= nanosecondsPerSecond) {
        return false;
    }
    seconds = seconds < longestSleepSeconds ? seconds : longestSleepSeconds;
    microseconds = static_cast<std::uint64_t>(seconds) * 1'000'000 + static_cast<std::uint64_t>(nanoseconds + 999) / 1000;
    return true;
}

std::uint64_t programTimeAt(clockid_t clock, std::uint64_t reading)
{
    // The calendar's clocks on the board's time start at its epoch, not 0.
    // The clock read first: time passing between the two readings makes
    // the wait longer, never shorter than asked.
    const std::uint64_t clockNow = clockReadingNs(clock) / 1000;
    const std::uint64_t now = elapsedMicroseconds();
    return reading > clockNow ? saturatingSum(now, reading - clockNow) : now;
}

void sleepUntil(std::uint64_t until)
{
    for (std::uint64_t now = elapsedMicroseconds(); now < until; now = elapsedMicroseconds()) {
        const std::uint64_t left = until - now;
        waitMicroseconds(left < longestWait ? left : longestWait);
    }
}

void sleepForever()
{
    for (;;) {
        waitMicroseconds(longestWait);
    }
}

long sleepOnClock(clockid_t clock, int flags, const __kernel_timespec* time)
{
    if (!programMayRead(time, sizeof *time) || time == nullptr) {
        return -EFAULT;
    }
    return sleepFor(clock, flags, time->tv_sec, time->tv_nsec);
}

long sleepOnClock32(clockid_t clock, int flags, const timespec* time)
{
    if (!programMayRead(time, sizeof *time) || time == nullptr) {
        return -EFAULT;
    }
    return sleepFor(clock, flags, time->tv_sec, time->tv_nsec);
}
