#include "platform/baremetal/calls/program_futex.h"

#include <linux/futex.h>
#include <linux/time_types.h>
#include <time.h>

#include <cerrno>

#include "platform/baremetal/calls/futex_waiters.h"
#include "platform/baremetal/calls/program_pointers.h"
#include "platform/baremetal/calls/program_sleep.h"
#include "platform/baremetal/calls/program_threads.h"
#include "platform/runtime.h"
#include "platform/saturating.h"

namespace {

bool takesTimeout(int command)
{
    return command == FUTEX_WAIT || command == FUTEX_WAIT_BITSET;
}

bool aligned(const std::uint32_t* word)
{
    return reinterpret_cast<std::uintptr_t>(word) % sizeof *word == 0;
}


std::uint32_t read(const std::uint32_t* word)
{
    return *static_cast<const volatile std::uint32_t*>(word);
}

// When the wait ends, on the program's clock; false for a timeout the
// kernel refuses. FUTEX_WAIT's is relative, FUTEX_WAIT_BITSET's absolute
// (on CLOCK_MONOTONIC, or CLOCK_REALTIME with the flag, which on the
// simulated board's time starts at its epoch).
bool deadline(int operation, const void* timeout, bool time64, std::uint64_t& until)
{
    long long seconds = 0;
    long long nanoseconds = 0;
    if (time64) {
        const auto* time = static_cast<const __kernel_timespec*>(timeout);
        seconds = time->tv_sec;
        nanoseconds = time->tv_nsec;
    } else {
        const auto* time = static_cast<const timespec*>(timeout);
        seconds = time->tv_sec;
        nanoseconds = time->tv_nsec;
    }
    std::uint64_t microseconds = 0;
    if (!timeInMicroseconds(seconds, nanoseconds, microseconds)) {
        return false;
    }
    if ((operation & FUTEX_CMD_MASK) == FUTEX_WAIT) {
        until = saturatingSum(elapsedMicroseconds(), microseconds);
    } else {
        until = programTimeAt((operation & FUTEX_CLOCK_REALTIME) != 0 ? CLOCK_REALTIME : CLOCK_MONOTONIC, microseconds);
    }
    return true;
}

long wait(const std::uint32_t* word, std::uint32_t value, const void* timeout, std::uint64_t until,
          std::uint32_t bitset)
{
    if (bitset == 0 || !aligned(word)) {
        return -EINVAL;
    }
    if (!programMayRead(word, sizeof *word)) {
        return -EFAULT;
    }
    if (read(word) != value) {
        return -EAGAIN;
    }
    FutexWaiter waiter{word, bitset, false, nullptr};
    queueFutexWaiter(waiter);
    const WaitEnd end = waitInCall(timeout == nullptr ? UINT64_MAX : until, &waiter.woken);
    if (waiter.woken) {
        return 0;
    }
    dropFutexWaiter(waiter);
    return end == WaitEnd::interrupted ? -EINTR : -ETIMEDOUT;
}

}  // namespace

long answerFutex(std::uint32_t* word, int operation, std::uint32_t value, const void* timeout, bool time64,
                 std::uint32_t* second, std::uint32_t third)
{
    const int command = operation & FUTEX_CMD_MASK;
    // The timeout is read and checked first, as the kernel's entry does.
    std::uint64_t until = 0;
    if (timeout != nullptr && takesTimeout(command)) {
        if (!programMayRead(timeout, time64 ? sizeof(__kernel_timespec) : sizeof(timespec))) {
            return -EFAULT;
        }
        if (!deadline(operation, timeout, time64, until)) {
            return -EINVAL;
        }
    }
    if ((operation & FUTEX_CLOCK_REALTIME) != 0 && !takesTimeout(command)) {
        return -ENOSYS;
    }
    switch (command) {
    case FUTEX_WAIT:
        return wait(word, value, timeout, until, FUTEX_BITSET_MATCH_ANY);
    case FUTEX_WAIT_BITSET:
        return wait(word, value, timeout, until, third);
    case FUTEX_WAKE:
        return aligned(word) ? wakeFutexWaiters(word, FUTEX_BITSET_MATCH_ANY, value, nullptr, 0) : -EINVAL;
    case FUTEX_WAKE_BITSET:
        return third != 0 && aligned(word) ? wakeFutexWaiters(word, third, value, nullptr, 0) : -EINVAL;
    case FUTEX_REQUEUE:
    case FUTEX_CMP_REQUEUE: {
        // The count to move comes in the timeout's place.
        const auto moved = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(timeout));
        if (!aligned(word) || !aligned(second) || static_cast<std::int32_t>(value) < 0 ||
            static_cast<std::int32_t>(moved) < 0) {
            return -EINVAL;
        }
        // Both words are the program's, as the kernel finds a key for each.
        if (!programMayRead(word, sizeof *word) || !programMayRead(second, sizeof *second)) {
            return -EFAULT;
        }
        if (command == FUTEX_CMP_REQUEUE && read(word) != third) {
            return -EAGAIN;
        }
        return wakeFutexWaiters(word, FUTEX_BITSET_MATCH_ANY, value, second, moved);
    }
    default:
        // FUTEX_WAKE_OP and the priority-inheriting locks, which no
        // library here asks for: as a kernel built without them.
        return -ENOSYS;
    }
}
