#include "platform/baremetal/calls/program_sleep.h"

#include <cerrno>
#include <cstdint>

#include "platform/baremetal/calls/program_pointers.h"
#include "platform/baremetal/calls/program_threads.h"
#include "platform/baremetal/devices/pc_clock.h"
#include "platform/runtime.h"
#include "platform/saturating.h"

namespace {

constexpr long long nanosecondsPerSecond = 1'000'000'000;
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

// Ctrl-C ends the sleep early with EINTR; a relative one then says in
// `left` how long it had still to go, as the kernel's does in `rem`.
long sleepFor(clockid_t clock, int flags, long long seconds, long long nanoseconds, std::uint64_t& left)
{
    if (!knownClock(clock)) {
        return -EINVAL;
    }
    std::uint64_t asked = 0;
    if (!timeInMicroseconds(seconds, nanoseconds, asked)) {
        return -EINVAL;
    }
    const bool absolute = (flags & TIMER_ABSTIME) != 0;
    const std::uint64_t until = absolute ? programTimeAt(clock, asked) : saturatingSum(elapsedMicroseconds(), asked);
    if (sleepUntil(until)) {
        return 0;
    }
    const std::uint64_t now = elapsedMicroseconds();
    left = absolute || now >= until ? 0 : until - now;
    return -EINTR;
}

// false where the program gave a place it may not write, which Linux
// answers with EFAULT instead of EINTR.
template <typename Time>
bool tellLeft(Time* remaining, std::uint64_t microseconds)
{
    if (remaining == nullptr) {
        return true;
    }
    if (!programMayWrite(remaining, sizeof *remaining)) {
        return false;
    }
    remaining->tv_sec = static_cast<decltype(remaining->tv_sec)>(microseconds / 1'000'000);
    remaining->tv_nsec = static_cast<decltype(remaining->tv_nsec)>(microseconds % 1'000'000 * 1000);
    return true;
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

bool sleepUntil(std::uint64_t until)
{
    return waitInCall(until, nullptr) != WaitEnd::interrupted;
}

namespace {

// The 64-bit and the 32-bit timespec's calls, alike but for the type.
template <typename Time>
long sleepOn(clockid_t clock, int flags, const Time* time, Time* remaining)
{
    if (!programMayRead(time, sizeof *time) || time == nullptr) {
        return -EFAULT;
    }
    std::uint64_t left = 0;
    const long result = sleepFor(clock, flags, time->tv_sec, time->tv_nsec, left);
    if (result == -EINTR && (flags & TIMER_ABSTIME) == 0) {
        return tellLeft(remaining, left) ? result : -EFAULT;
    }
    return result;
}

}  // namespace

long sleepOnClock(clockid_t clock, int flags, const __kernel_timespec* time, __kernel_timespec* remaining)
{
    return sleepOn(clock, flags, time, remaining);
}

long sleepOnClock32(clockid_t clock, int flags, const timespec* time, timespec* remaining)
{
    return sleepOn(clock, flags, time, remaining);
}
