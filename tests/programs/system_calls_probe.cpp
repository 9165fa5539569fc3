#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// A bench program for the test that the bare PC answers the C library's
// file, descriptor, signal and wait calls as Linux does. It prints one line per
// case, the same on every host, for a tree laid out by
// tests/qemu/system_calls_test.sh: ROOT/procedures/{first,second},
// ROOT/data/sample.txt and two files in ROOT/data whose 150-character names
// differ only at the end. usage: system-calls-probe [ROOT [write|end]]
// ROOT is where the tree lies ("-" on the bare PC, whose medium is the
// tree). "write" adds the cases that change the tree, which only a
// read-only medium refuses; "end" ends the program by SIGUSR1 left at
// SIG_DFL.

namespace {

std::string root;

std::string at(std::string_view path)
{
    return root + std::string(path);
}

std::string failure(int error)
{
    const char* name = strerrorname_np(error);
    return name != nullptr ? name : std::to_string(error);
}

// "0" or the name of errno, for a call's result.
std::string outcome(long result)
{
    return result < 0 ? failure(errno) : std::to_string(result);
}

void show(std::string_view name, const std::string& result)
{
    std::cout << name << ": " << result << '\n';
}

std::string readAll(int fd, std::size_t most)
{
    std::string text(most, '\0');
    const ssize_t got = read(fd, text.data(), most);
    return got < 0 ? failure(errno) : text.substr(0, static_cast<std::size_t>(got));
}

std::string contents(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return failure(errno);
    }
    std::string text = readAll(fd, 64);
    close(fd);
    return text;
}

std::string describe(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return failure(errno);
    }
    return S_ISDIR(status.st_mode) ? "folder" : "file of " + std::to_string(status.st_size) + " bytes";
}

void listFolders()
{
    for (const char* folder : {"/", "/procedures", "/data/"}) {
        std::error_code error;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(at(folder), error)) {
            names.push_back(entry.path().filename().string().substr(0, 12) + (entry.is_directory() ? "/" : ""));
        }
        std::sort(names.begin(), names.end());
        std::string joined = error ? failure(error.value()) : "";
        for (const auto& name : names) {
            joined += (joined.empty() ? "" : " ") + name;
        }
        show(std::string("list ") + folder, joined);
    }
    std::error_code error;
    std::filesystem::directory_iterator(at("/data/sample.txt"), error);
    show("list a file", failure(error.value()));
    show("file_size", std::to_string(std::filesystem::file_size(at("/data/sample.txt"))));
    show("is_directory /procedures", std::to_string(std::filesystem::is_directory(at("/procedures"))));
}

void spellPaths()
{
    for (const char* path : {"//data//sample.txt", "/./data/./sample.txt", "/data/../data/sample.txt", "/data/",
                             "/data//", "/data/.", "/data/sample.txt/", "/data/sample.txt/..",
                             "/data/sample.txt/x", "/nothing/../data/sample.txt", "/procedures/../data"}) {
        show(std::string("stat ") + path, describe(at(path)));
    }
    const std::string longName(300, 'n');
    show("stat a 300-character name", describe(at("/data/" + longName)));
}

void workingFolder()
{
    char buffer[4096];
    const auto relative = [&] {
        if (getcwd(buffer, sizeof buffer) == nullptr) {
            return failure(errno);
        }
        const std::string path = std::string(buffer).substr(root.size());
        return path.empty() ? std::string("/") : path;
    };
    show("chdir root", outcome(chdir(at("/").c_str())));
    show("getcwd", relative());
    show("getcwd in 1 byte", getcwd(buffer, 1) == nullptr ? failure(errno) : "fitted");
    show("chdir data", outcome(chdir("data")));
    show("getcwd", relative());
    show("relative open", contents("sample.txt").substr(0, 5));
    show("chdir to a file", outcome(chdir("sample.txt")));
    show("chdir ..", outcome(chdir("..")));
    show("getcwd", relative());
    show("relative stat", describe("procedures/first"));
}

void descriptors()
{
    const std::string sample = at("/data/sample.txt");
    const int fd = open(sample.c_str(), O_RDONLY);
    show("open", fd >= 3 ? "a descriptor" : failure(errno));
    const int copy = dup(fd);
    show("dup", copy > fd ? "a higher descriptor" : failure(errno));
    const std::string first = readAll(fd, 3);
    show("read 3, then 3 through dup", first + "|" + readAll(copy, 3));
    show("lseek through the first", std::to_string(lseek(fd, 0, SEEK_CUR)));
    char bytes[5] = {};
    show("pread 4 at 2", pread(fd, bytes, 4, 2) == 4 ? bytes : failure(errno));
    show("offset after pread", std::to_string(lseek(fd, 0, SEEK_CUR)));
    show("pread at -1", outcome(pread(fd, bytes, 4, -1)));
    show("F_GETFL", std::to_string(fcntl(fd, F_GETFL) & (O_ACCMODE | O_APPEND | O_NONBLOCK)));
    show("F_GETFD", std::to_string(fcntl(copy, F_GETFD)));
    fcntl(copy, F_SETFD, FD_CLOEXEC);
    show("F_GETFD after F_SETFD", std::to_string(fcntl(copy, F_GETFD)));
    show("dup2 to 20", outcome(dup2(fd, 20)));
    show("F_DUPFD from 30", outcome(fcntl(fd, F_DUPFD, 30)));
    show("close 20 twice", outcome(close(20)) + " " + outcome(close(20)));
    show("dup of a closed one", outcome(dup(20)));
    close(30);
    close(copy);
    lseek(fd, 0, SEEK_SET);
    FILE* file = fdopen(fd, "r");
    char line[64] = {};
    show("fdopen and fgets", file != nullptr && std::fgets(line, sizeof line, file) != nullptr
                                 ? std::string(line, std::strcspn(line, "\n"))
                                 : failure(errno));
    if (file != nullptr) {
        std::fclose(file);
    }
    show("read after close", outcome(read(fd, bytes, 1)));
    show("access R_OK", outcome(access(sample.c_str(), R_OK)));
    show("access X_OK", outcome(access(sample.c_str(), X_OK)));
    show("access of nothing", outcome(access(at("/nothing").c_str(), F_OK)));
    show("access of a folder X_OK", outcome(access(at("/data").c_str(), X_OK)));
}

void openFlags()
{
    const std::string sample = at("/data/sample.txt");
    const auto opened = [](const std::string& path, int flags) {
        const int fd = open(path.c_str(), flags, 0644);
        if (fd < 0) {
            return failure(errno);
        }
        close(fd);
        return std::string("opened");
    };
    show("O_CREAT|O_EXCL on a file", opened(sample, O_RDONLY | O_CREAT | O_EXCL));
    show("O_CREAT|O_EXCL on a folder", opened(at("/data"), O_RDONLY | O_CREAT | O_EXCL));
    show("O_DIRECTORY on a file", opened(sample, O_RDONLY | O_DIRECTORY));
    show("O_DIRECTORY on a folder", opened(at("/data"), O_RDONLY | O_DIRECTORY));
    show("a folder for writing", opened(at("/data"), O_WRONLY));
    show("O_CREAT in no folder", opened(at("/nothing/new"), O_WRONLY | O_CREAT));
    show("mkdir of a folder there", outcome(mkdir(at("/data").c_str(), 0755)));
    show("unlink in no folder", outcome(unlink(at("/nothing/x").c_str())));
    show("rename from no folder", outcome(rename(at("/nothing/x").c_str(), at("/data/y").c_str())));
}

// Only where the tree is read-only: these would change it.
void writes()
{
    const std::string sample = at("/data/sample.txt");
    const int fd = open(sample.c_str(), O_WRONLY);
    show("write open O_WRONLY", outcome(fd));
    show("write open O_CREAT of a new file", outcome(open(at("/data/new").c_str(), O_WRONLY | O_CREAT, 0644)));
    show("write access W_OK", outcome(access(sample.c_str(), W_OK)));
    show("write unlink", outcome(unlink(sample.c_str())));
    show("write unlink of nothing", outcome(unlink(at("/data/nothing").c_str())));
    show("write mkdir", outcome(mkdir(at("/data/new").c_str(), 0755)));
    show("write rmdir", outcome(rmdir(at("/procedures").c_str())));
    show("write rename", outcome(rename(sample.c_str(), at("/data/renamed").c_str())));
}

void longNames()
{
    const std::string stem = at("/data/") + std::string(149, 'L');
    show("long name 1", contents(stem + "1"));
    show("long name 2", contents(stem + "2"));
    show("its first 127 characters", contents(stem.substr(0, root.size() + 127)));
}

void memory()
{
    void* free = mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    show("mmap of 0 bytes", mmap(nullptr, 0, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED
                                ? failure(errno)
                                : "mapped");
    // Asked for where nothing is mapped: there, or refused; never elsewhere.
    auto* wanted = static_cast<char*>(free) + 4096;
    munmap(wanted, 4096);
    void* fixed = mmap(wanted, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    show("mmap MAP_FIXED", fixed == wanted || fixed == MAP_FAILED ? "there or refused" : "elsewhere");

    // Access as mprotect leaves it, seen through access(), which reads a
    // path from the page ("x", a name nobody has); anonymous pages that
    // madvise gives back read zero; a page unmapped is gone.
    auto* page = static_cast<char*>(mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    const auto readable = [](const char* at) { return outcome(access(at, F_OK)); };
    page[0] = 'x';
    page[3000] = 'z';
    page[4096] = 'y';
    show("mprotect PROT_NONE", outcome(mprotect(page, 4096, PROT_NONE)));
    show("a path in a PROT_NONE page", readable(page));
    show("a path in the page after it", readable(page + 4096));
    show("mprotect PROT_READ", outcome(mprotect(page, 4096, PROT_READ)));
    show("read into a PROT_READ page", outcome(syscall(SYS_getrandom, page, 1, 0)));
    show("mprotect back, the byte kept", outcome(mprotect(page, 4096, PROT_READ | PROT_WRITE)) + " " + page[0]);
    show("madvise MADV_DONTNEED", outcome(madvise(page, 8192, MADV_DONTNEED)));
    show("after MADV_DONTNEED",
         std::to_string(page[0]) + " " + std::to_string(page[3000]) + " " + std::to_string(page[4096]));
    show("munmap", outcome(munmap(page, 4096)));
    show("a path in an unmapped page", readable(page));
    show("mprotect of an unmapped page", outcome(mprotect(page, 4096, PROT_READ)));
    show("madvise of an unmapped page", outcome(madvise(page, 4096, MADV_DONTNEED)));
    struct [[gnu::packed]] {
        unsigned short limit;
        char* base;
    } table{};
    asm volatile("sidt %0" : "=m"(table));
    const auto tablePage = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(table.base) & ~std::uintptr_t{4095});
    show("mprotect of the interrupt table", outcome(mprotect(tablePage, 4096, PROT_READ | PROT_WRITE)));
    munmap(page + 4096, 4096);
}

// Pointers that are not the program's to hand over: every call answers
// EFAULT, and the program goes on. The interrupt table is where sidt
// says (Linux may give a made-up kernel address: not the program's
// either); the text screen's buffer lies below the program, where Linux
// maps nothing.
void badPointers()
{
    struct [[gnu::packed]] {
        unsigned short limit;
        char* base;
    } table{};
    asm volatile("sidt %0" : "=m"(table));
    char* volatile nothing = nullptr;
    auto* const code = reinterpret_cast<char*>(&runSystemCallsProbe);
    auto* const screen = reinterpret_cast<char*>(0xB8000);
    const std::string path = at("/data/sample.txt");
    const int fd = open(path.c_str(), O_RDONLY);
    const std::pair<const char*, std::function<long()>> cases[] = {
        {"write from NULL", [&] { return write(1, nothing, 5); }},
        {"write of nothing from NULL", [&] { return write(1, nothing, 0); }},
        {"clock_gettime into NULL", [&] { return syscall(SYS_clock_gettime, CLOCK_MONOTONIC, nothing); }},
        {"clock_gettime into code", [&] { return syscall(SYS_clock_gettime, CLOCK_MONOTONIC, code); }},
        {"uname into NULL", [&] { return syscall(SYS_uname, nothing); }},
        {"open of a path at 16", [] { return open(reinterpret_cast<const char*>(16), O_RDONLY); }},
        {"open of a path in the screen", [&] { return open(screen, O_RDONLY); }},
        {"statx into NULL",
         [&] { return statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, reinterpret_cast<struct statx*>(nothing)); }},
        {"read into the interrupt table", [&] { return read(fd, table.base, 4); }},
        {"read into code", [&] { return read(fd, code, 4); }},
        {"read into the screen", [&] { return read(fd, screen, 4); }},
        {"getrandom into code", [&] { return syscall(SYS_getrandom, code, 4, 0); }},
        {"sigaction from NULL + 16", [&] { return syscall(SYS_rt_sigaction, SIGUSR2, nothing + 16, nullptr, 8); }},
    };
    for (const auto& [name, call] : cases) {
        show(std::string("bad pointer: ") + name, outcome(call()));
    }
    show("bad pointer: read after them all", readAll(fd, 10));
    close(fd);
}

// Clocks Linux does not know, the clocks' resolution, and as many files
// open at once as RLIMIT_NOFILE says (up to 1100): the last descriptor
// given is the limit's last, then EMFILE.
void clocksAndLimits()
{
    timespec time{};
    for (const clockid_t clock : {99, -5}) {
        show("clock_gettime of clock " + std::to_string(clock), outcome(syscall(SYS_clock_gettime, clock, &time)));
        show("clock_getres of clock " + std::to_string(clock), outcome(clock_getres(clock, &time)));
    }
    const long resolution = clock_getres(CLOCK_MONOTONIC, &time);
    show("clock_getres of CLOCK_MONOTONIC", resolution < 0 ? failure(errno)
                                                           : std::to_string(time.tv_sec) + " s " +
                                                                 std::to_string(time.tv_nsec) + " ns");
    show("clock_getres into NULL", outcome(clock_getres(CLOCK_REALTIME, nullptr)));
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    show("open-file limit at least 1024", limit.rlim_cur >= 1024 ? "yes" : "no");
    const std::string path = at("/data/sample.txt");
    std::vector<int> opened;
    int error = 0;
    while (opened.size() < 1100) {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) {
            error = errno;
            break;
        }
        opened.push_back(fd);
    }
    const bool atLimit = error == EMFILE && !opened.empty() &&
                         static_cast<rlim_t>(*std::max_element(opened.begin(), opened.end())) == limit.rlim_cur - 1;
    show("files open up to the limit", atLimit || (error == 0 && limit.rlim_cur > 1100) ? "yes" : failure(error));
    for (const int fd : opened) {
        close(fd);
    }
}

volatile std::sig_atomic_t handled = 0;
volatile std::sig_atomic_t lastCode = 0;

void count(int)
{
    handled = handled + 1;
}

void countWithInformation(int signal, siginfo_t* information, void*)
{
    handled = handled + signal;
    lastCode = information->si_code;
}

void signals()
{
    std::signal(SIGUSR1, count);
    const std::string raised = outcome(std::raise(SIGUSR1));
    show("raise SIGUSR1", raised + ", handled " + std::to_string(handled));
    std::signal(SIGUSR2, SIG_IGN);
    show("raise ignored SIGUSR2", outcome(std::raise(SIGUSR2)));
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    handled = 0;
    std::raise(SIGUSR1);
    sigset_t waiting;
    sigpending(&waiting);
    show("raise while blocked", "handled " + std::to_string(handled) + ", pending " +
                                    std::to_string(sigismember(&waiting, SIGUSR1)));
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    show("unblocked", "handled " + std::to_string(handled));
    struct sigaction action {};
    action.sa_sigaction = countWithInformation;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGUSR2, &action, nullptr);
    handled = 0;
    const std::string killed = outcome(kill(getpid(), SIGUSR2));
    show("kill SIGUSR2 with SA_SIGINFO", killed + ", handled " + std::to_string(handled) + ", si_code " +
                                             std::to_string(lastCode == SI_USER ? 1 : 0));
    std::raise(SIGUSR2);
    show("raise it", "si_code " + std::to_string(lastCode == SI_TKILL ? 1 : 0));
    struct sigaction old {};
    sigaction(SIGUSR2, nullptr, &old);
    show("sigaction reads back", std::to_string(old.sa_sigaction == countWithInformation));
    show("kill another process", outcome(kill(getpid() + 1000, 0)));
    show("sigaction SIGKILL", outcome(sigaction(SIGKILL, &action, nullptr)));
}

// How a wait with a timeout of waitMs ended: it lasts that long at least,
// however busy the host.
constexpr int waitMs = 30;

// The program's own clock, as the C library reads it: on the simulated
// board its virtual time, which the timed waits follow too.
timespec programTime(clockid_t clock)
{
    timespec time {};
    clock_gettime(clock, &time);
    return time;
}

long long nanosecondsOf(const timespec& time)
{
    return time.tv_sec * 1'000'000'000LL + time.tv_nsec;
}

long long programNs(clockid_t clock)
{
    return nanosecondsOf(programTime(clock));
}

std::string timed(const std::function<std::string()>& wait)
{
    const long long start = programNs(CLOCK_MONOTONIC);
    const std::string result = wait();
    const bool longEnough = programNs(CLOCK_MONOTONIC) - start >= waitMs * 1'000'000LL;
    return result + (longEnough ? ", waited its time" : ", returned early");
}

// A wait until a time: over once CLOCK reads that time. Not timed from its
// own start, which comes after the deadline was set.
std::string timedUntil(clockid_t clock, const timespec& until, const std::function<std::string()>& wait)
{
    const std::string result = wait();
    const bool reached = programNs(clock) >= nanosecondsOf(until);
    return result + (reached ? ", waited its time" : ", returned early");
}

timespec fromNow(clockid_t clock, int ms)
{
    timespec time = programTime(clock);
    time.tv_nsec += ms % 1000 * 1'000'000L;
    time.tv_sec += ms / 1000 + time.tv_nsec / 1'000'000'000L;
    time.tv_nsec %= 1'000'000'000L;
    return time;
}

void futexWaits()
{
    alignas(8) std::uint32_t words[2] = {7, 7};
    std::uint32_t* word = words;
    const auto futex = [&](std::uint32_t* at, int operation, std::uint32_t value, const timespec* timeout,
                           std::uint32_t bitset) {
        return outcome(syscall(SYS_futex, at, operation, value, timeout, nullptr, bitset));
    };
    const timespec relative{0, waitMs * 1'000'000L};
    show("futex FUTEX_WAIT for 30 ms", timed([&] { return futex(word, FUTEX_WAIT_PRIVATE, 7, &relative, 0); }));
    show("futex FUTEX_WAIT on a word that differs", futex(word, FUTEX_WAIT_PRIVATE, 8, &relative, 0));
    for (const bool realtime : {false, true}) {
        const clockid_t clock = realtime ? CLOCK_REALTIME : CLOCK_MONOTONIC;
        const timespec until = fromNow(clock, waitMs);
        const int operation = FUTEX_WAIT_BITSET_PRIVATE | (realtime ? FUTEX_CLOCK_REALTIME : 0);
        show(realtime ? "futex FUTEX_WAIT_BITSET until 30 ms on, CLOCK_REALTIME"
                      : "futex FUTEX_WAIT_BITSET until 30 ms on",
             timedUntil(clock, until, [&] { return futex(word, operation, 7, &until, FUTEX_BITSET_MATCH_ANY); }));
    }
    const timespec past = fromNow(CLOCK_MONOTONIC, 0);
    show("futex FUTEX_WAIT_BITSET until a time past",
         futex(word, FUTEX_WAIT_BITSET_PRIVATE, 7, &past, FUTEX_BITSET_MATCH_ANY));
    const timespec tooManyNanoseconds{0, 1'000'000'000L};
    show("futex FUTEX_WAIT, 10^9 ns", futex(word, FUTEX_WAIT_PRIVATE, 7, &tooManyNanoseconds, 0));
    const timespec negative{-1, 0};
    show("futex FUTEX_WAIT, -1 s", futex(word, FUTEX_WAIT_PRIVATE, 7, &negative, 0));
    show("futex FUTEX_WAIT_BITSET, no bits", futex(word, FUTEX_WAIT_BITSET_PRIVATE, 7, &past, 0));
    auto* unaligned = reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(word) + 1);
    show("futex FUTEX_WAIT, unaligned", futex(unaligned, FUTEX_WAIT_PRIVATE, 7, &relative, 0));
    show("futex FUTEX_WAKE", futex(word, FUTEX_WAKE_PRIVATE, 1, nullptr, 0));
    show("futex FUTEX_WAKE, CLOCK_REALTIME", futex(word, FUTEX_WAKE_PRIVATE | FUTEX_CLOCK_REALTIME, 1, nullptr, 0));
    show("futex FUTEX_WAKE_BITSET, no bits", futex(word, FUTEX_WAKE_BITSET_PRIVATE, 1, nullptr, 0));
    show("futex FUTEX_CMP_REQUEUE, the word differs", outcome(syscall(SYS_futex, word, FUTEX_CMP_REQUEUE_PRIVATE, 1,
                                                                      1, words + 1, 8)));
}

// The library's timed waits, which reach the futex through the C library:
// on both hosts they last their time on the program's clock.
void libraryWaits()
{
    const auto timeout = std::chrono::milliseconds(waitMs);
    std::timed_mutex held;
    held.lock();
    show("wait timed_mutex try_lock_for while held",
         timed([&] { return held.try_lock_for(timeout) ? std::string("locked") : std::string("not locked"); }));
    held.unlock();
    std::mutex mutex;
    std::condition_variable condition;
    std::unique_lock lock(mutex);
    show("wait condition_variable wait_for", timed([&] {
             return condition.wait_for(lock, timeout) == std::cv_status::timeout ? "timeout" : "no timeout";
         }));
    std::promise<int> promise;
    const std::future<int> future = promise.get_future();
    show("wait future wait_for", timed([&] {
             return future.wait_for(timeout) == std::future_status::timeout ? "timeout" : "no timeout";
         }));
    promise.set_value(1);
    show("wait future wait_for once set", future.wait_for(timeout) == std::future_status::ready ? "ready" : "not ready");
}

long futexCall(std::uint32_t* word, int operation, std::uint32_t value, std::uintptr_t timeoutOrCount,
               std::uint32_t* second, std::uint32_t third)
{
    return syscall(SYS_futex, word, operation, value, timeoutOrCount, second, third);
}

// Wakes with `wake` until it takes `count` waiters, the waiters being on
// their way: how many it took in all (a wake that finds none yet tries
// again after a yield).
long wakeOnceWaiting(const std::function<long()>& wake, long count)
{
    long taken = 0;
    for (int attempt = 0; attempt < 100000 && taken < count; ++attempt) {
        const long now = wake();
        if (now < 0) {
            return now;
        }
        taken += now;
        sched_yield();
    }
    return taken;
}

thread_local int ownValue = 0;

// The threads glibc and the C++ library make, as Linux runs them: each
// case one line.
using ThreadCase = std::string (*)();
const std::pair<const char*, ThreadCase> threadCases[] = {
    {"pthread_create and join", [] {
         pthread_t id{};
         const int created = pthread_create(
             &id, nullptr, [](void* value) -> void* { return static_cast<char*>(value) + 1; },
             reinterpret_cast<void*>(41));
         void* result = nullptr;
         if (created != 0) {
             return failure(created);
         }
         pthread_join(id, &result);
         return "0, returned " + std::to_string(reinterpret_cast<std::uintptr_t>(result));
     }},
    {"ids", [] {
         long tid = 0;
         pid_t pid = 0;
         std::thread([&] {
             tid = syscall(SYS_gettid);
             pid = getpid();
         }).join();
         return std::string(tid != syscall(SYS_gettid) && tid > 0 ? "own thread id" : "same thread id") +
                (pid == getpid() ? ", same process" : ", another process");
     }},
    {"thread_local", [] {
         ownValue = 1;
         int seen = -1;
         std::thread([&] {
             seen = ownValue;
             ownValue = 2;
         }).join();
         return "new thread saw " + std::to_string(seen) + ", first still " + std::to_string(ownValue);
     }},
    {"preemption", [] {
         // The first thread spins without a call; only the tick lets the
         // second run and end the spin.
         std::atomic<bool> ran{false};
         std::thread second([&] { ran = true; });
         while (!ran) {
         }
         second.join();
         return std::string("the spinning thread gave way");
     }},
    {"condition_variable ping-pong", [] {
         std::mutex mutex;
         std::condition_variable turned;
         int turn = 0;
         constexpr int rounds = 2000;
         std::thread other([&] {
             for (int round = 0; round < rounds; ++round) {
                 std::unique_lock lock(mutex);
                 turned.wait(lock, [&] { return turn % 2 == 1; });
                 ++turn;
                 turned.notify_one();
             }
         });
         for (int round = 0; round < rounds; ++round) {
             std::unique_lock lock(mutex);
             ++turn;
             turned.notify_one();
             turned.wait(lock, [&] { return turn % 2 == 0; });
         }
         other.join();
         return std::to_string(turn) + " turns";
     }},
    {"mutex counter", [] {
         std::mutex mutex;
         long counter = 0;
         std::vector<std::thread> workers;
         for (int i = 0; i < 4; ++i) {
             workers.emplace_back([&] {
                 for (int j = 0; j < 20000; ++j) {
                     const std::lock_guard lock(mutex);
                     ++counter;
                 }
             });
         }
         for (std::thread& worker : workers) {
             worker.join();
         }
         return std::to_string(counter);
     }},
    {"std::async", [] { return std::to_string(std::async(std::launch::async, [] { return 6 * 7; }).get()); }},
    {"timed wait while another spins", [] {
         std::atomic<bool> stop{false};
         std::thread spinner([&] {
             while (!stop) {
             }
         });
         std::mutex mutex;
         std::condition_variable never;
         std::unique_lock lock(mutex);
         const bool timedOut = never.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout;
         stop = true;
         spinner.join();
         return std::string(timedOut ? "timeout" : "no timeout");
     }},
    {"futex bitset", [] {
         alignas(4) std::uint32_t word = 0;
         long waited = 1;
         std::thread waiter([&] {
             waited = futexCall(&word, FUTEX_WAIT_BITSET_PRIVATE, 0, 0, nullptr, 0b01);
         });
         // Waiting for sure once a requeue finds it (then moved back).
         alignas(4) std::uint32_t parking = 0;
         while (futexCall(&word, FUTEX_CMP_REQUEUE_PRIVATE, 0, 1, &parking, 0) < 1) {
             sched_yield();
         }
         futexCall(&parking, FUTEX_REQUEUE_PRIVATE, 0, 1, &word, 0);
         const long other = futexCall(&word, FUTEX_WAKE_BITSET_PRIVATE, 1, 0, nullptr, 0b10);
         const long own = wakeOnceWaiting(
             [&] { return futexCall(&word, FUTEX_WAKE_BITSET_PRIVATE, 1, 0, nullptr, 0b11); }, 1);
         waiter.join();
         return "another bitset woke " + std::to_string(other) + ", its own " + std::to_string(own) +
                ", the wait gave " + std::to_string(waited);
     }},
    {"futex requeue", [] {
         alignas(4) std::uint32_t first = 0;
         alignas(4) std::uint32_t second = 0;
         std::atomic<int> woken{0};
         std::vector<std::thread> waiters;
         for (int i = 0; i < 3; ++i) {
             waiters.emplace_back([&] {
                 futexCall(&first, FUTEX_WAIT_PRIVATE, 0, 0, nullptr, 0);
                 ++woken;
             });
         }
         // All three waiting: a requeue of nobody says how many wait.
         while (futexCall(&first, FUTEX_CMP_REQUEUE_PRIVATE, 0, 3, &second, 0) < 3) {
             futexCall(&second, FUTEX_REQUEUE_PRIVATE, 0, 3, &first, 0);
             sched_yield();
         }
         // They are all on the second word now: wake one, move the others back.
         const long moved = futexCall(&second, FUTEX_CMP_REQUEUE_PRIVATE, 1, 2, &first, 0);
         const long wrongValue = futexCall(&first, FUTEX_CMP_REQUEUE_PRIVATE, 1, 2, &second, 5);
         const long rest = wakeOnceWaiting([&] { return futexCall(&first, FUTEX_WAKE_PRIVATE, 2, 0, nullptr, 0); }, 2);
         for (std::thread& waiter : waiters) {
             waiter.join();
         }
         return "woke and moved " + std::to_string(moved) + ", with a wrong value " + outcome(wrongValue) +
                ", then woke " + std::to_string(rest) + ", " + std::to_string(woken) + " ended";
     }},
    {"futex timeouts across threads", [] {
         alignas(4) std::uint32_t word = 0;
         std::string relative;
         std::string absolute;
         std::thread waiter([&] {
             const timespec wait{0, 20'000'000};
             relative = outcome(futexCall(&word, FUTEX_WAIT_PRIVATE, 0, reinterpret_cast<std::uintptr_t>(&wait),
                                          nullptr, 0));
             timespec until{};
             clock_gettime(CLOCK_MONOTONIC, &until);
             until.tv_nsec += 20'000'000;
             if (until.tv_nsec >= 1'000'000'000) {
                 until.tv_nsec -= 1'000'000'000;
                 ++until.tv_sec;
             }
             absolute = outcome(futexCall(&word, FUTEX_WAIT_BITSET_PRIVATE, 0,
                                          reinterpret_cast<std::uintptr_t>(&until), nullptr, FUTEX_BITSET_MATCH_ANY));
         });
         waiter.join();
         return "relative " + relative + ", absolute " + absolute;
     }},
    {"sched_yield", [] { return outcome(sched_yield()); }},
    {"tgkill of no thread", [] { return outcome(syscall(SYS_tgkill, getpid(), 999999, 0)); }},
};

void thread()
{
    for (const auto& [name, run] : threadCases) {
        show(std::string("thread ") + name, run());
    }
}

}  // namespace

int runSystemCallsProbe(int argc, char** argv, char**)
{
    root = argc > 1 && std::string_view(argv[1]) != "-" ? argv[1] : "";
    listFolders();
    spellPaths();
    workingFolder();
    descriptors();
    openFlags();
    longNames();
    memory();
    badPointers();
    clocksAndLimits();
    signals();
    futexWaits();
    libraryWaits();
    thread();
    const std::string_view last = argc > 2 ? argv[2] : "";
    if (last == "write") {
        writes();
    }
    std::cout << std::flush;
    if (last == "end") {
        std::signal(SIGUSR1, SIG_DFL);
        std::raise(SIGUSR1);
        show("still running after SIGUSR1", "yes");
    }
    return 0;
}
