#include <asm/ldt.h>
#include <linux/time_types.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "console/text_console.h"
#include "platform/baremetal/calls/boot_files.h"
#include "platform/baremetal/calls/file_calls.h"
#include "platform/baremetal/calls/program_futex.h"
#include "platform/baremetal/calls/program_pointers.h"
#include "platform/baremetal/calls/program_sleep.h"
#include "platform/baremetal/calls/program_threads.h"
#include "platform/baremetal/calls/signals.h"
#include "platform/baremetal/calls/system_call_frame.h"
#include "platform/baremetal/cpu/interrupts.h"
#include "platform/baremetal/cpu/paging.h"
#include "platform/baremetal/cpu/processor.h"
#include "platform/baremetal/devices/pc_clock.h"
#include "platform/baremetal/end/program_end.h"
#include "platform/baremetal/memory/program_memory.h"
#include "platform/baremetal/memory/program_stack.h"
#include "platform/runtime.h"

// The kernel a static i386 C and C++ program needs, answering int 0x80:
// memory, the thread segment, the clock, the end; the files and the
// signals in their own files. Any other call fails with ENOSYS,
// as an old kernel's would, and the library copes.

namespace {

constexpr long processId = 1;

// The clocks Linux knows (but the CPU-time clocks of other processes and
// threads, which a negative id names): any other is EINVAL.
bool knownClock(clockid_t clock)
{
    return (clock >= CLOCK_REALTIME && clock <= CLOCK_BOOTTIME_ALARM) || clock == CLOCK_TAI;
}

// The clock: time since the program started, for every clock (on the
// simulated board's time, the calendar's from its epoch).
long readClock(clockid_t clock, __kernel_timespec* time)
{
    if (!knownClock(clock)) {
        return -EINVAL;
    }
    if (!programMayWrite(time, sizeof *time)) {
        return -EFAULT;
    }
    const std::uint64_t ns = clockReadingNs(clock);
    time->tv_sec = static_cast<long long>(ns / 1'000'000'000);
    time->tv_nsec = static_cast<long long>(ns % 1'000'000'000);
    return 0;
}

long readClock32(clockid_t clock, timespec* time)
{
    if (!knownClock(clock)) {
        return -EINVAL;
    }
    if (!programMayWrite(time, sizeof *time)) {
        return -EFAULT;
    }
    const std::uint64_t ns = clockReadingNs(clock);
    time->tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    time->tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return 0;
}

// Every clock counts in ns: its resolution, into a 64- or 32-bit time.
template <typename Time>
long clockResolution(clockid_t clock, Time* resolution)
{
    if (!knownClock(clock)) {
        return -EINVAL;
    }
    if (resolution == nullptr) {
        return 0;
    }
    if (!programMayWrite(resolution, sizeof *resolution)) {
        return -EFAULT;
    }
    resolution->tv_sec = 0;
    resolution->tv_nsec = 1;
    return 0;
}

// mprotect: the pages' access as asked, on pages that are the program's
// (ENOMEM for any other, the layer's included, as under Linux).
long protect(std::uintptr_t address, std::uint32_t length, std::uint32_t protection)
{
    constexpr std::uint32_t known = PROT_READ | PROT_WRITE | PROT_EXEC | PROT_GROWSDOWN | PROT_GROWSUP;
    if ((address & (pageBytes - 1)) != 0 || (protection & ~known) != 0) {
        return -EINVAL;
    }
    const std::uintptr_t end = address + ((length + pageBytes - 1) & ~(pageBytes - 1));
    if (end < address) {
        return -ENOMEM;
    }
    if (address < programSpaceStart || !pagesMapped(address, end)) {
        return -ENOMEM;
    }
    const PageAccess access = (protection & PROT_WRITE) != 0                    ? PageAccess::readWrite
                              : (protection & (PROT_READ | PROT_EXEC)) != 0 ? PageAccess::read
                                                                                : PageAccess::none;
    return setPageAccess(address, end, access) ? 0 : -ENOMEM;
}

// madvise: MADV_DONTNEED gives the anonymous pages back, so they read zero
// next, as under Linux; the other advice changes nothing that shows.
long advise(std::uintptr_t address, std::uint32_t length, int advice)
{
    if ((address & (pageBytes - 1)) != 0) {
        return -EINVAL;
    }
    const std::uintptr_t end = address + ((length + pageBytes - 1) & ~(pageBytes - 1));
    if (end < address) {
        return -EINVAL;
    }
    if (advice != MADV_DONTNEED) {
        return 0;
    }
    if (address < programSpaceStart || !pagesMapped(address, end)) {
        return -ENOMEM;
    }
    for (std::uintptr_t page = address; page < end; page += pageBytes) {
        if (anonymousMemory(page) && pagesAllow(page, page + pageBytes, true)) {
            std::memset(reinterpret_cast<void*>(page), 0, pageBytes);
        }
    }
    return 0;
}

long nameSystem(utsname* name)
{
    if (!programMayWrite(name, sizeof *name)) {
        return -EFAULT;
    }
    std::memset(name, 0, sizeof *name);
    std::strcpy(name->sysname, "Linux");
    std::strcpy(name->nodename, "bench");
    // Recent enough for the C library's check of the kernel.
    std::strcpy(name->release, "6.1.0");
    std::strcpy(name->version, "bare PC");
    std::strcpy(name->machine, "i686");
    return 0;
}

long limits(int resource, rlimit64* old)
{
    if (old == nullptr) {
        return 0;
    }
    if (!programMayWrite(old, sizeof *old)) {
        return -EFAULT;
    }
    if (resource == RLIMIT_STACK) {
        old->rlim_cur = programStackSize;
        old->rlim_max = programStackSize;
    } else if (resource == RLIMIT_NOFILE) {
        old->rlim_cur = openFileLimit;
        old->rlim_max = openFileLimit;
    } else {
        old->rlim_cur = RLIM64_INFINITY;
        old->rlim_max = RLIM64_INFINITY;
    }
    return 0;
}

// getrlimit's 32-bit record (ugetrlimit): infinity is the largest count.
long limits32(int resource, std::uint32_t* old)
{
    if (!programMayWrite(old, 2 * sizeof *old)) {
        return -EFAULT;
    }
    rlimit64 limit{};
    limits(resource, &limit);
    old[0] = limit.rlim_cur > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(limit.rlim_cur);
    old[1] = limit.rlim_max > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(limit.rlim_max);
    return 0;
}

long randomBytes(char* buffer, std::uint32_t count)
{
    if (!programMayWrite(buffer, count)) {
        return -EFAULT;
    }
    fillRandom(buffer, count);
    return count;
}

}  // namespace

namespace {

long answerCall(const SystemCallFrame* call)
{
    switch (call->number) {
    case SYS_exit_group:
        endProgram(static_cast<int>(call->a));
    case SYS_brk:
        return static_cast<long>(moveBreak(call->a));
    case SYS_mmap2:
        // Memory at a chosen address is not to be had: refused, never
        // given elsewhere.
        if (call->b == 0) {
            return -EINVAL;
        }
        if ((call->d & (MAP_FIXED | MAP_FIXED_NOREPLACE)) != 0) {
            return (call->a & 0xFFF) != 0 ? -EINVAL : -ENOMEM;
        }
        if ((call->d & MAP_ANONYMOUS) == 0) {
            return -ENODEV;
        }
        return mapAnonymous(call->b);
    case SYS_munmap:
        return unmap(call->a, call->b);
    case SYS_mremap:
        if ((call->d & ~MREMAP_MAYMOVE) != 0) {
            return -EINVAL;
        }
        return remap(call->a, call->b, call->c, (call->d & MREMAP_MAYMOVE) != 0);
    case SYS_mprotect:
        return protect(call->a, call->b, call->c);
    case SYS_madvise:
        return advise(call->a, call->b, static_cast<int>(call->c));
    case SYS_set_thread_area:
        if (!programMayWrite(reinterpret_cast<user_desc*>(call->a), sizeof(user_desc))) {
            return -EFAULT;
        }
        return setThreadArea(reinterpret_cast<user_desc*>(call->a));
    case SYS_getpid:
        return processId;
    case SYS_futex:
    case SYS_futex_time64:
        return answerFutex(reinterpret_cast<std::uint32_t*>(call->a), static_cast<int>(call->b), call->c,
                           reinterpret_cast<const void*>(call->d), call->number == SYS_futex_time64,
                           reinterpret_cast<std::uint32_t*>(call->e), call->f);
    case SYS_ugetrlimit:
        return limits32(static_cast<int>(call->a), reinterpret_cast<std::uint32_t*>(call->b));
    case SYS_prlimit64:
        return limits(static_cast<int>(call->b), reinterpret_cast<rlimit64*>(call->d));
    case SYS_uname:
        return nameSystem(reinterpret_cast<utsname*>(call->a));
    case SYS_getrandom:
        return randomBytes(reinterpret_cast<char*>(call->a), call->b);
    case SYS_clock_gettime64:
        return readClock(static_cast<clockid_t>(call->a), reinterpret_cast<__kernel_timespec*>(call->b));
    case SYS_clock_gettime:
        return readClock32(static_cast<clockid_t>(call->a), reinterpret_cast<timespec*>(call->b));
    case SYS_clock_getres_time64:
        return clockResolution(static_cast<clockid_t>(call->a), reinterpret_cast<__kernel_timespec*>(call->b));
    case SYS_clock_getres:
        return clockResolution(static_cast<clockid_t>(call->a), reinterpret_cast<timespec*>(call->b));
    case SYS_pause:
        // Until a signal: only Ctrl-C comes, which leaves SIGINT pending,
        // delivered as the call ends (its default action ends the program
        // with 130).
        while (sleepUntil(UINT64_MAX)) {
        }
        return -EINTR;
    case SYS_clock_nanosleep_time64:
        return sleepOnClock(static_cast<clockid_t>(call->a), static_cast<int>(call->b),
                            reinterpret_cast<const __kernel_timespec*>(call->c),
                            reinterpret_cast<__kernel_timespec*>(call->d));
    case SYS_clock_nanosleep:
        return sleepOnClock32(static_cast<clockid_t>(call->a), static_cast<int>(call->b),
                              reinterpret_cast<const timespec*>(call->c), reinterpret_cast<timespec*>(call->d));
    case SYS_nanosleep:
        return sleepOnClock32(CLOCK_MONOTONIC, 0, reinterpret_cast<const timespec*>(call->a),
                              reinterpret_cast<timespec*>(call->b));
    default:
        return -ENOSYS;
    }
}

}  // namespace

extern "C" [[gnu::used]] long answerSystemCall(const SystemCallFrame* call)
{
    enterCall();
    long result = 0;
    if (!answerFileCall(*call, result) && !answerSignalCall(*call, result) && !answerThreadCall(*call, result)) {
        result = answerCall(call);
    }
    deliverPendingSignals();
    leaveCall();
    return result;
}
