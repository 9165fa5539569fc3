#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <thread>

#include "board/counter_channel.h"
#include "platform/runtime.h"

namespace {

std::int64_t microsecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

// Held around the timed wait: a run cut in the wait must unwind through
// the lock, so that the account finds it free.
std::mutex waitedMutex;

int tellMutex(const char*)
{
    const bool free = waitedMutex.try_lock();
    if (free) {
        waitedMutex.unlock();
    }
    std::cout << "cut: the mutex is " << (free ? "free" : "still held") << '\n';
    return 0;
}

}  // namespace

// A bench program for the test that the C and C++ libraries' clocks and
// sleeps keep the board's time: counter 0 counts down at its clock while
// std::this_thread::sleep_for and the C library's sleeps wait, timed with
// steady_clock; then the calendar. On the simulated board every line is
// the same on every run.
// "wait US" instead waits US microseconds with waitMicroseconds, between
// two lines: a wait too long for the clock's nanoseconds must not end at
// once. "timed-wait US" waits on a condition nobody notifies, for US
// microseconds, and says whether it timed out; a run cut in that wait says
// whether its lock was let go.
// "sleep-years N" sleeps N years of 365 days with sleep_for, then shows
// steady_clock's count of seconds, which must never go back.
int runVirtualClock(int argc, char** argv, char**)
{
    if (argc == 3 && std::strcmp(argv[1], "sleep-years") == 0) {
        const auto before = std::chrono::steady_clock::now();
        std::cout << "sleeping " << argv[2] << " years" << std::endl;
        std::this_thread::sleep_for(std::chrono::hours(24 * 365) * std::atoi(argv[2]));
        const auto after = std::chrono::steady_clock::now();
        std::cout << "slept, steady_clock " << (after < before ? "went back" : "went on") << " to "
                  << std::chrono::duration_cast<std::chrono::seconds>(after.time_since_epoch()).count() << " s\n";
        return 0;
    }
    const bool timed = argc == 3 && std::strcmp(argv[1], "timed-wait") == 0;
    if (argc == 3 && (timed || std::strcmp(argv[1], "wait") == 0)) {
        std::uint64_t microseconds = 0;
        const char* end = argv[2] + std::strlen(argv[2]);
        if (std::from_chars(argv[2], end, microseconds).ptr != end) {
            std::cout << "usage: virtual-clock [wait|timed-wait MICROSECONDS]\n";
            return 2;
        }
        std::cout << "waiting " << microseconds << " us" << std::endl;
        if (!timed) {
            waitMicroseconds(microseconds);
            std::cout << "waited\n";
            return 0;
        }
        setRunCut(tellMutex);
        std::condition_variable condition;
        std::unique_lock lock(waitedMutex);
        const std::cv_status status = condition.wait_for(lock, std::chrono::microseconds(microseconds));
        std::cout << (status == std::cv_status::timeout ? "timed out" : "not timed out") << " at "
                  << elapsedMicroseconds() << " us\n";
        return 0;
    }
    CounterChannel counter(0, 2);  // a rate generator, counting down from 50000
    counter.load(50000);
    const auto start = std::chrono::steady_clock::now();
    const std::uint16_t before = counter.readLatched();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::uint16_t after = counter.readLatched();
    const auto slept = std::chrono::steady_clock::now();
    std::cout << "sleep_for 10 ms: steady_clock " << microsecondsBetween(start, slept) << " us, counter "
              << before - after << " counts\n";

    const timespec pause{0, 2500000};
    nanosleep(&pause, nullptr);
    usleep(1500);
    sleep(1);
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    at.tv_sec += 2;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    std::cout << "nanosleep, usleep, sleep, clock_nanosleep: steady_clock "
              << microsecondsBetween(slept, std::chrono::steady_clock::now()) << " us, counter at "
              << counter.readLatched() << '\n';

    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    timeval day{};
    gettimeofday(&day, nullptr);
    std::cout << "system_clock " << std::put_time(std::gmtime(&now), "%Y-%m-%d %H:%M:%S") << " UTC, gettimeofday "
              << day.tv_sec << '.' << std::setw(6) << std::setfill('0') << day.tv_usec << ", time " << time(nullptr)
              << '\n';
    std::cout << "elapsedMicroseconds " << elapsedMicroseconds() << '\n';
    return 0;
}
