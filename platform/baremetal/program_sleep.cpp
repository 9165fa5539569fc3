#include "platform/baremetal/program_sleep.h"

#include <cerrno>
#include <cstdint>

#include "platform/baremetal/pc_clock.h"
#include "platform/runtime.h"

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
    if (seconds < 0 || nanoseconds < 0 || nanoseconds >= nanosecondsPerSecond) {
        return -EINVAL;
    }
    seconds = seconds < longestSleepSeconds ? seconds : longestSleepSeconds;
    // Rounded up: a sleep never ends before its time.
    const std::uint64_t asked = static_cast<std::uint64_t>(seconds) * 1'000'000
                                + static_cast<std::uint64_t>(nanoseconds + 999) / 1000;
    std::uint64_t left = asked;
    if ((flags & TIMER_ABSTIME) != 0) {
        const std::uint64_t now = clockReadingNs(clock) / 1000;
        left = asked > now ? asked - now : 0;
    }
    while (left > 0) {
        const std::uint64_t wait = left < longestWait ? left : longestWait;
        waitMicroseconds(wait);
        left -= wait;
    }
    return 0;
}

}  // namespace

long sleepOnClock(clockid_t clock, int flags, const __kernel_timespec* time)
{
    if (time == nullptr) {
        return -EFAULT;
    }
    return sleepFor(clock, flags, time->tv_sec, time->tv_nsec);
}

long sleepOnClock32(clockid_t clock, int flags, const timespec* time)
{
    if (time == nullptr) {
        return -EFAULT;
    }
    return sleepFor(clock, flags, time->tv_sec, time->tv_nsec);
}
