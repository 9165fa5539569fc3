#include "platform/linux/host_clock/host_clock.h"

#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/saturating.h"

namespace {

constexpr std::uint64_t nanosecondsPerSecond = 1000000000;

const VirtualClock* virtualClock = nullptr;

// Saturated: sleep_for(hours::max()) asks for more seconds than fit.
std::uint64_t nanoseconds(const timespec& time)
{
    return saturatingSum(saturatingProduct(static_cast<std::uint64_t>(time.tv_sec), nanosecondsPerSecond),
                         static_cast<std::uint64_t>(time.tv_nsec));
}

timespec timespecOf(std::uint64_t ns)
{
    return {static_cast<time_t>(ns / nanosecondsPerSecond), static_cast<long>(ns % nanosecondsPerSecond)};
}

// How a clock reads in virtual time: the calendar ones from the fixed
// epoch, the others (monotonic, boot time, the CPU time of a program that
// never stops running) from the program's start.
enum class Reading { calendar, sinceStart, host };

Reading readingOf(clockid_t clock)
{
    switch (clock) {
    case CLOCK_REALTIME:
    case CLOCK_REALTIME_COARSE:
    case CLOCK_TAI:
        return Reading::calendar;
    case CLOCK_MONOTONIC:
    case CLOCK_MONOTONIC_RAW:
    case CLOCK_MONOTONIC_COARSE:
    case CLOCK_BOOTTIME:
    case CLOCK_PROCESS_CPUTIME_ID:
    case CLOCK_THREAD_CPUTIME_ID:
        return Reading::sinceStart;
    default:
        return Reading::host;
    }
}

std::uint64_t virtualNs(Reading reading)
{
    const std::uint64_t sinceStart = virtualClock->nowNs();
    return reading == Reading::calendar ? saturatingSum(virtualEpochSeconds * nanosecondsPerSecond, sinceStart) : sinceStart;
}

bool validDuration(const timespec& time)
{
    return time.tv_sec >= 0 && time.tv_nsec >= 0 && static_cast<std::uint64_t>(time.tv_nsec) < nanosecondsPerSecond;
}

}  // namespace

extern "C" {
int __real_clock_gettime(clockid_t clock, timespec* time);
int __real_gettimeofday(timeval* time, void* zone);
time_t __real_time(time_t* time);
int __real_nanosleep(const timespec* duration, timespec* left);
int __real_clock_nanosleep(clockid_t clock, int flags, const timespec* request, timespec* left);
int __real_usleep(useconds_t microseconds);
unsigned __real_sleep(unsigned seconds);
}

std::uint64_t monotonicNs()
{
    timespec now{};
    __real_clock_gettime(CLOCK_MONOTONIC, &now);
    return nanoseconds(now);
}

std::uint64_t coarseMonotonicNs()
{
    timespec now{};
    __real_clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return nanoseconds(now);
}

void sleepNs(std::uint64_t ns)
{
    const timespec pause = timespecOf(ns);
    __real_nanosleep(&pause, nullptr);
}

void useVirtualClock(const VirtualClock* clock)
{
    virtualClock = clock;
}

// The wraps: in virtual time a reading is the virtual clock's and a sleep
// moves it on, as waitMicroseconds does; errors are the C library's.
extern "C" {

int __wrap_clock_gettime(clockid_t clock, timespec* time)
{
    if (virtualClock == nullptr || readingOf(clock) == Reading::host) {
        return __real_clock_gettime(clock, time);
    }
    *time = timespecOf(virtualNs(readingOf(clock)));
    return 0;
}

int __wrap_gettimeofday(timeval* time, void* zone)
{
    const int result = __real_gettimeofday(time, zone);
    if (result == 0 && time != nullptr && virtualClock != nullptr) {
        const std::uint64_t ns = virtualNs(Reading::calendar);
        time->tv_sec = static_cast<time_t>(ns / nanosecondsPerSecond);
        time->tv_usec = static_cast<suseconds_t>(ns % nanosecondsPerSecond / 1000);
    }
    return result;
}

time_t __wrap_time(time_t* time)
{
    if (virtualClock == nullptr) {
        return __real_time(time);
    }
    const auto seconds = static_cast<time_t>(virtualNs(Reading::calendar) / nanosecondsPerSecond);
    if (time != nullptr) {
        *time = seconds;
    }
    return seconds;
}

int __wrap_clock_nanosleep(clockid_t clock, int flags, const timespec* request, timespec* left)
{
    if (virtualClock == nullptr || readingOf(clock) == Reading::host) {
        return __real_clock_nanosleep(clock, flags, request, left);
    }
    if (request == nullptr) {
        return EFAULT;
    }
    if (!validDuration(*request)) {
        return EINVAL;
    }
    std::uint64_t ns = nanoseconds(*request);
    if ((flags & TIMER_ABSTIME) != 0) {
        const std::uint64_t now = virtualNs(readingOf(clock));
        ns = ns > now ? ns - now : 0;
    }
    virtualClock->waitNs(ns);
    return 0;
}

int __wrap_nanosleep(const timespec* duration, timespec* left)
{
    if (virtualClock == nullptr) {
        return __real_nanosleep(duration, left);
    }
    const int error = __wrap_clock_nanosleep(CLOCK_MONOTONIC, 0, duration, left);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

int __wrap_usleep(useconds_t microseconds)
{
    if (virtualClock == nullptr) {
        return __real_usleep(microseconds);
    }
    virtualClock->waitNs(std::uint64_t{microseconds} * 1000);
    return 0;
}

unsigned __wrap_sleep(unsigned seconds)
{
    if (virtualClock == nullptr) {
        return __real_sleep(seconds);
    }
    virtualClock->waitNs(std::uint64_t{seconds} * nanosecondsPerSecond);
    return 0;
}

}  // extern "C"
