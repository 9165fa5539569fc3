#include <asm/ldt.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <linux/time_types.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "console/text_console.h"
#include "platform/baremetal/boot_files.h"
#include "platform/baremetal/processor.h"
#include "platform/baremetal/program_end.h"
#include "platform/baremetal/program_memory.h"
#include "platform/baremetal/program_sleep.h"
#include "platform/baremetal/program_stack.h"
#include "platform/runtime.h"
#include "platform/signal_status.h"
#include "platform/typed_line.h"

// The kernel a static i386 C and C++ program needs, answering int 0x80:
// memory, the thread segment, the console on descriptors 0-2, the files
// of the boot medium, the clock, the end. Any other call fails with ENOSYS,
// as an old kernel's would, and the library copes.

namespace {

constexpr int standardInput = 0;
constexpr int standardError = 2;
constexpr long processId = 1;

// A terminal's settings as the kernel's TCGETS hands them over: the console
// is a terminal, so standard output is line-buffered as under Linux.
constexpr unsigned long terminalGetAttributes = 0x5401;
constexpr std::size_t kernelTermiosSize = 36;

bool isConsole(int fd)
{
    return fd >= standardInput && fd <= standardError;
}

long writeText(int fd, const char* buffer, std::uint32_t count)
{
    if (!isConsole(fd) || fd == standardInput) {
        return -EBADF;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        writeConsoleText(buffer[i]);
    }
    return count;
}

// Standard input: one line typed on the keys, edited on the console, with
// its line feed, as a terminal's line discipline hands it over.
char typed[256];
int typedLength = 0;
int typedAt = 0;
bool inputEnded = false;

long readKeys(char* buffer, std::uint32_t count)
{
    if (typedAt == typedLength && !inputEnded) {
        typedAt = 0;
        typedLength = readTypedLineWithFeed(typed, sizeof typed);
        inputEnded = typedLength == 0;
    }
    const std::uint32_t left = static_cast<std::uint32_t>(typedLength - typedAt);
    const std::uint32_t length = left < count ? left : count;
    std::memcpy(buffer, typed + typedAt, length);
    typedAt += static_cast<int>(length);
    if (typedAt == typedLength) {
        inputEnded = false;
    }
    return length;
}

long readAny(int fd, char* buffer, std::uint32_t count)
{
    if (fd == standardInput) {
        return readKeys(buffer, count);
    }
    return isConsole(fd) ? -EBADF : readBootFile(fd, buffer, count);
}

long writeVector(int fd, const iovec* vector, int count)
{
    long total = 0;
    for (int i = 0; i < count; ++i) {
        const long written = writeText(fd, static_cast<const char*>(vector[i].iov_base), vector[i].iov_len);
        if (written < 0) {
            return written;
        }
        total += written;
    }
    return total;
}

long describeConsole(struct statx* status)
{
    std::memset(status, 0, sizeof *status);
    status->stx_mask = STATX_BASIC_STATS;
    status->stx_mode = S_IFCHR | 0620;
    status->stx_nlink = 1;
    status->stx_blksize = 1024;
    return 0;
}

long describe(int dirfd, const char* path, int flags, struct statx* status)
{
    if ((flags & AT_EMPTY_PATH) != 0 && (path == nullptr || path[0] == '\0')) {
        return isConsole(dirfd) ? describeConsole(status) : describeBootFile(dirfd, status);
    }
    if (path == nullptr) {
        return -EFAULT;
    }
    return describeBootPath(path, status);
}

long openAt(int dirfd, const char* path, int flags)
{
    if (path[0] != '/' && dirfd != AT_FDCWD) {
        return -ENOTDIR;
    }
    return openBootFile(path, flags);
}

// The clock: time since the program started, for every clock.
long readClock(__kernel_timespec* time)
{
    const std::uint64_t microseconds = elapsedMicroseconds();
    time->tv_sec = static_cast<long long>(microseconds / 1'000'000);
    time->tv_nsec = static_cast<long long>(microseconds % 1'000'000 * 1000);
    return 0;
}

long readClock32(timespec* time)
{
    const std::uint64_t microseconds = elapsedMicroseconds();
    time->tv_sec = static_cast<time_t>(microseconds / 1'000'000);
    time->tv_nsec = static_cast<long>(microseconds % 1'000'000 * 1000);
    return 0;
}

long nameSystem(utsname* name)
{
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
    if (resource == RLIMIT_STACK) {
        old->rlim_cur = programStackSize;
        old->rlim_max = programStackSize;
    } else {
        old->rlim_cur = RLIM64_INFINITY;
        old->rlim_max = RLIM64_INFINITY;
    }
    return 0;
}

long randomBytes(char* buffer, std::uint32_t count)
{
    fillRandom(buffer, count);
    return count;
}

}  // namespace

// The registers as systemCallEntry (interrupts.cpp) pushed them.
struct SystemCallFrame {
    std::uint32_t number;
    std::uint32_t a;  // %ebx
    std::uint32_t b;  // %ecx
    std::uint32_t c;  // %edx
    std::uint32_t d;  // %esi
    std::uint32_t e;  // %edi
    std::uint32_t f;  // %ebp
};

extern "C" [[gnu::used]] long answerSystemCall(const SystemCallFrame* call)
{
    const auto fd = static_cast<int>(call->a);
    auto* pointer = reinterpret_cast<char*>(call->b);
    switch (call->number) {
    case SYS_exit:
    case SYS_exit_group:
        endProgram(static_cast<int>(call->a));
    case SYS_kill:
    case SYS_tkill:
        endProgram(signalExitStatus(static_cast<int>(call->b)));
    case SYS_tgkill:
        endProgram(signalExitStatus(static_cast<int>(call->c)));
    case SYS_write:
        return writeText(fd, pointer, call->c);
    case SYS_writev:
        return writeVector(fd, reinterpret_cast<const iovec*>(call->b), static_cast<int>(call->c));
    case SYS_read:
        return readAny(fd, pointer, call->c);
    case SYS_open:
        return openBootFile(reinterpret_cast<const char*>(call->a), static_cast<int>(call->b));
    case SYS_openat:
        return openAt(fd, pointer, static_cast<int>(call->c));
    case SYS_close:
        return isConsole(fd) ? 0 : closeBootFile(fd);
    case SYS_lseek:
        if (isConsole(fd)) {
            return -ESPIPE;
        }
        return static_cast<long>(seekBootFile(fd, static_cast<std::int32_t>(call->b), static_cast<int>(call->c)));
    case SYS__llseek: {
        if (isConsole(fd)) {
            return -ESPIPE;
        }
        const long long offset = static_cast<long long>((std::uint64_t{call->b} << 32) | call->c);
        const long long result = seekBootFile(fd, offset, static_cast<int>(call->e));
        if (result < 0) {
            return static_cast<long>(result);
        }
        *reinterpret_cast<long long*>(call->d) = result;
        return 0;
    }
    case SYS_statx:
        return describe(fd, pointer, static_cast<int>(call->c), reinterpret_cast<struct statx*>(call->e));
    case SYS_ioctl:
        if (isConsole(fd) && call->b == terminalGetAttributes) {
            std::memset(reinterpret_cast<void*>(call->c), 0, kernelTermiosSize);
            return 0;
        }
        return isConsole(fd) || isBootFile(fd) ? -ENOTTY : -EBADF;
    case SYS_brk:
        return static_cast<long>(moveBreak(call->a));
    case SYS_mmap2:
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
    case SYS_madvise:
        return 0;
    case SYS_set_thread_area:
        return setThreadArea(reinterpret_cast<user_desc*>(call->a));
    case SYS_set_tid_address:
    case SYS_getpid:
    case SYS_gettid:
        return processId;
    case SYS_set_robust_list:
    case SYS_rt_sigaction:
    case SYS_rt_sigprocmask:
        return 0;
    case SYS_futex:
        // One thread: nobody ever waits on a lock.
        return (call->b & FUTEX_CMD_MASK) == FUTEX_WAKE ? 0 : -EAGAIN;
    case SYS_prlimit64:
        return limits(static_cast<int>(call->b), reinterpret_cast<rlimit64*>(call->d));
    case SYS_uname:
        return nameSystem(reinterpret_cast<utsname*>(call->a));
    case SYS_getrandom:
        return randomBytes(reinterpret_cast<char*>(call->a), call->b);
    case SYS_clock_gettime64:
        return readClock(reinterpret_cast<__kernel_timespec*>(call->b));
    case SYS_clock_gettime:
        return readClock32(reinterpret_cast<timespec*>(call->b));
    case SYS_clock_nanosleep_time64:
        return sleepOnClock(static_cast<clockid_t>(call->a), static_cast<int>(call->b),
                            reinterpret_cast<const __kernel_timespec*>(call->c));
    case SYS_clock_nanosleep:
        return sleepOnClock32(static_cast<clockid_t>(call->a), static_cast<int>(call->b),
                              reinterpret_cast<const timespec*>(call->c));
    case SYS_nanosleep:
        return sleepOnClock32(CLOCK_MONOTONIC, 0, reinterpret_cast<const timespec*>(call->a));
    default:
        return -ENOSYS;
    }
}
