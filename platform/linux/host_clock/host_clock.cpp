#include "platform/linux/host_clock/host_clock.h"

#include <linux/futex.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/single_threaded.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <exception>
#include <utility>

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
int __real_pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* deadline);
int __real_pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                                  const timespec* deadline);
int __real_pthread_mutex_timedlock(pthread_mutex_t* mutex, const timespec* deadline);
int __real_pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const timespec* deadline);
int __real_pthread_rwlock_timedrdlock(pthread_rwlock_t* lock, const timespec* deadline);
int __real_pthread_rwlock_timedwrlock(pthread_rwlock_t* lock, const timespec* deadline);
int __real_pthread_rwlock_clockrdlock(pthread_rwlock_t* lock, clockid_t clock, const timespec* deadline);
int __real_pthread_rwlock_clockwrlock(pthread_rwlock_t* lock, clockid_t clock, const timespec* deadline);
int __real_sem_timedwait(sem_t* semaphore, const timespec* deadline);
int __real_sem_clockwait(sem_t* semaphore, clockid_t clock, const timespec* deadline);
long __real_syscall(long number, ...);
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

namespace {

// A run's end found by a wait whose caller cannot take an exception: the
// C library declares its lock calls and syscall never to throw, and the
// C++ library's atomic waits are noexcept. Kept, the call reports its
// timeout, and the thread's next wait that can throw it does.
thread_local std::exception_ptr heldEnd;

void waitVirtual(std::uint64_t ns)
{
    if (heldEnd) {
        std::rethrow_exception(std::exchange(heldEnd, nullptr));
    }
    virtualClock->waitNs(ns);
}

void waitVirtualHoldingEnd(std::uint64_t ns) noexcept
{
    if (heldEnd) {
        return;
    }
    try {
        virtualClock->waitNs(ns);
    } catch (...) {
        heldEnd = std::current_exception();
    }
}

// With other threads a timed wait waits for real, in slices, so that the
// board keeps up with it (the live screen, a stop signal, --until).
constexpr std::uint64_t realSliceNs = 10000000;

bool inVirtualTime(clockid_t clock, const timespec* deadline)
{
    return virtualClock != nullptr && readingOf(clock) != Reading::host && deadline != nullptr &&
           validDuration(*deadline);
}

std::uint64_t untilNs(clockid_t clock, const timespec& deadline)
{
    const std::uint64_t at = nanoseconds(deadline);
    const std::uint64_t now = virtualNs(readingOf(clock));
    return at > now ? at - now : 0;
}

bool errorIsTimeout(int error)
{
    return error == ETIMEDOUT;
}

bool failedOnTimeout(long result)
{
    return result == -1 && errno == ETIMEDOUT;
}

// A timed wait whose deadline is remainingNs away in virtual time, kept
// consistent with the sleeps. attempt(ns) makes the real call with its
// deadline at ns on the host's CLOCK_MONOTONIC, 0 for one already past.
// First a call that waits for nothing: what is free, notified or ready
// now is taken at once. Then, with the program's one thread, nobody can
// end the wait: the board moves on by the rest of the timeout, as a sleep
// moves it, and a last call that waits for nothing reports the timeout.
// With other threads, one of them may end it: the wait is real, and the
// board moves on by the real time it took, never more than the timeout.
template <typename Attempt, typename IsTimeout, typename Wait>
auto waitTimed(std::uint64_t remainingNs, Attempt attempt, IsTimeout isTimeout, Wait wait)
{
    auto result = attempt(0);
    if (!isTimeout(result) || remainingNs == 0) {
        return result;
    }
    if (__libc_single_threaded != 0) {
        wait(remainingNs);
        return attempt(0);
    }
    const std::uint64_t end = saturatingSum(virtualClock->nowNs(), remainingNs);
    for (std::uint64_t now = virtualClock->nowNs(); now < end && !heldEnd; now = virtualClock->nowNs()) {
        const std::uint64_t slice = end - now < realSliceNs ? end - now : realSliceNs;
        const std::uint64_t begun = monotonicNs();
        result = attempt(begun + slice);
        const int error = errno;
        const std::uint64_t spent = monotonicNs() - begun;
        wait(spent < slice ? spent : slice);
        errno = error;
        if (!isTimeout(result)) {
            return result;
        }
    }
    return result;
}

// A futex wait with a timeout: FUTEX_WAIT's relative, FUTEX_WAIT_BITSET's
// absolute on the monotonic clock or, flagged, the calendar.
long waitOnFutex(long word, int operation, long value, const timespec& timeout, long bitset)
{
    const bool relative = (operation & FUTEX_CMD_MASK) == FUTEX_WAIT;
    const clockid_t clock = (operation & FUTEX_CLOCK_REALTIME) != 0 ? CLOCK_REALTIME : CLOCK_MONOTONIC;
    const int hostOperation = operation & ~FUTEX_CLOCK_REALTIME;
    auto attempt = [&](std::uint64_t ns) {
        const std::uint64_t now = relative && ns != 0 ? monotonicNs() : 0;
        const timespec at = timespecOf(relative ? (ns > now ? ns - now : 0) : ns);
        return __real_syscall(SYS_futex, word, long{hostOperation}, value, &at, 0L, bitset);
    };
    const std::uint64_t remaining = relative ? nanoseconds(timeout) : untilNs(clock, timeout);
    // The atomic waits' private futexes are waited on from noexcept code;
    // the futures' shared ones from code an exception passes through.
    if ((operation & FUTEX_PRIVATE_FLAG) != 0) {
        return waitTimed(remaining, attempt, failedOnTimeout, waitVirtualHoldingEnd);
    }
    return waitTimed(remaining, attempt, failedOnTimeout, waitVirtual);
}

}  // namespace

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
    waitVirtual(ns);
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
    waitVirtual(std::uint64_t{microseconds} * 1000);
    return 0;
}

unsigned __wrap_sleep(unsigned seconds)
{
    if (virtualClock == nullptr) {
        return __real_sleep(seconds);
    }
    waitVirtual(std::uint64_t{seconds} * nanosecondsPerSecond);
    return 0;
}

// The timed waits: the deadline read on the program's clock, and the wait
// as waitTimed makes it. A deadline that is no time passes to the C
// library, which refuses it when it has to wait. pthread_cond_timedwait
// reads it on the calendar, a condition's clock unless
// pthread_condattr_setclock gave it another.
int __wrap_pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                                  const timespec* deadline)
{
    if (!inVirtualTime(clock, deadline)) {
        return __real_pthread_cond_clockwait(condition, mutex, clock, deadline);
    }
    auto attempt = [&](std::uint64_t ns) {
        const timespec at = timespecOf(ns);
        return __real_pthread_cond_clockwait(condition, mutex, CLOCK_MONOTONIC, &at);
    };
    return waitTimed(untilNs(clock, *deadline), attempt, errorIsTimeout, waitVirtual);
}

int __wrap_pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* deadline)
{
    if (!inVirtualTime(CLOCK_REALTIME, deadline)) {
        return __real_pthread_cond_timedwait(condition, mutex, deadline);
    }
    return __wrap_pthread_cond_clockwait(condition, mutex, CLOCK_REALTIME, deadline);
}

// A lock taken by a deadline: tried at once, then in the board's time; a
// run's end is held, the library's lock calls being noexcept.
}  // extern "C"

template <typename Lock, int (*takeBy)(Lock*, clockid_t, const timespec*)>
int lockOnTheBoard(Lock* lock, clockid_t clock, const timespec* deadline)
{
    if (!inVirtualTime(clock, deadline)) {
        return takeBy(lock, clock, deadline);
    }
    auto attempt = [&](std::uint64_t ns) {
        const timespec at = timespecOf(ns);
        return takeBy(lock, CLOCK_MONOTONIC, &at);
    };
    return waitTimed(untilNs(clock, *deadline), attempt, errorIsTimeout, waitVirtualHoldingEnd);
}

extern "C" {

int __wrap_pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const timespec* deadline)
{
    return lockOnTheBoard<pthread_mutex_t, __real_pthread_mutex_clocklock>(mutex, clock, deadline);
}

int __wrap_pthread_mutex_timedlock(pthread_mutex_t* mutex, const timespec* deadline)
{
    if (!inVirtualTime(CLOCK_REALTIME, deadline)) {
        return __real_pthread_mutex_timedlock(mutex, deadline);
    }
    return __wrap_pthread_mutex_clocklock(mutex, CLOCK_REALTIME, deadline);
}

int __wrap_pthread_rwlock_clockrdlock(pthread_rwlock_t* lock, clockid_t clock, const timespec* deadline)
{
    return lockOnTheBoard<pthread_rwlock_t, __real_pthread_rwlock_clockrdlock>(lock, clock, deadline);
}

int __wrap_pthread_rwlock_timedrdlock(pthread_rwlock_t* lock, const timespec* deadline)
{
    if (!inVirtualTime(CLOCK_REALTIME, deadline)) {
        return __real_pthread_rwlock_timedrdlock(lock, deadline);
    }
    return __wrap_pthread_rwlock_clockrdlock(lock, CLOCK_REALTIME, deadline);
}

int __wrap_pthread_rwlock_clockwrlock(pthread_rwlock_t* lock, clockid_t clock, const timespec* deadline)
{
    return lockOnTheBoard<pthread_rwlock_t, __real_pthread_rwlock_clockwrlock>(lock, clock, deadline);
}

int __wrap_pthread_rwlock_timedwrlock(pthread_rwlock_t* lock, const timespec* deadline)
{
    if (!inVirtualTime(CLOCK_REALTIME, deadline)) {
        return __real_pthread_rwlock_timedwrlock(lock, deadline);
    }
    return __wrap_pthread_rwlock_clockwrlock(lock, CLOCK_REALTIME, deadline);
}

int __wrap_sem_clockwait(sem_t* semaphore, clockid_t clock, const timespec* deadline)
{
    if (!inVirtualTime(clock, deadline)) {
        return __real_sem_clockwait(semaphore, clock, deadline);
    }
    auto attempt = [&](std::uint64_t ns) {
        const timespec at = timespecOf(ns);
        return static_cast<long>(__real_sem_clockwait(semaphore, CLOCK_MONOTONIC, &at));
    };
    return static_cast<int>(waitTimed(untilNs(clock, *deadline), attempt, failedOnTimeout, waitVirtual));
}

int __wrap_sem_timedwait(sem_t* semaphore, const timespec* deadline)
{
    if (!inVirtualTime(CLOCK_REALTIME, deadline)) {
        return __real_sem_timedwait(semaphore, deadline);
    }
    return __wrap_sem_clockwait(semaphore, CLOCK_REALTIME, deadline);
}

// Every system call the program makes through syscall() passes here; the
// futex waits with a timeout are the C++ library's futures and atomic
// waits. Like the C library's own, it reads all six arguments, whatever
// the call takes: the last from the caller's stack, where a call of fewer
// arguments left its own locals, which AddressSanitizer would call an
// overflow. The kernel ignores what a call does not take.
__attribute__((no_sanitize("address"))) long __wrap_syscall(long number, ...)
{
    long arguments[6];
    va_list list;
    va_start(list, number);
    for (long& argument : arguments) {
        argument = va_arg(list, long);
    }
    va_end(list);
    if (number == SYS_futex && virtualClock != nullptr) {
        const auto operation = static_cast<int>(arguments[1]);
        const auto* timeout = reinterpret_cast<const timespec*>(arguments[3]);
        const int command = operation & FUTEX_CMD_MASK;
        if ((command == FUTEX_WAIT || command == FUTEX_WAIT_BITSET) && timeout != nullptr && validDuration(*timeout)) {
            return waitOnFutex(arguments[0], operation, arguments[2], *timeout, arguments[5]);
        }
    }
    return __real_syscall(number, arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5]);
}

}  // extern "C"
