#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <stop_token>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "platform/runtime.h"

// A bench program for the tests of what the C and C++ libraries ask of the
// kernel, run the same on every host. It pulls in <thread>, <filesystem>,
// <random> and <chrono>, so its image is as large as a real program's.
// argv[1] chooses the case:
//   throw              exceptions thrown and caught, one line each (also
//                      with no argument, as its ISO starts it)
//   uncaught           an exception nobody catches
//   memory [FILE]      memory freed and taken again, in loops; FILE read twice
//   sleep              each way to sleep, and whether it waited long enough
//   sleep-long         "sleeping", then a sleep of a day
//   pause-long         "pausing", then pause(), which only a signal ends
//   sleep-typed        a sleep of a day as a typed command, why it stopped,
//                      then the same sleep outside one
//   exit STATUS TEXT   TEXT without a line feed, then exit(STATUS)
//   thread-stop        a worker thread sleeping in slices until asked to
//                      stop, and the run-time's wait of a day meanwhile,
//                      which Ctrl-C ends: the worker stopped and joined as
//                      the wait unwinds

namespace {

using Clock = std::chrono::steady_clock;

void throwNested()
{
    try {
        throw std::runtime_error("inner");
    } catch (...) {
        std::throw_with_nested(std::logic_error("outer"));
    }
}

int throwCases()
{
    try {
        throw 7;
    } catch (int value) {
        std::cout << "caught int " << value << '\n';
    }
    try {
        std::cout << std::stoi("x") << '\n';
    } catch (const std::invalid_argument& error) {
        std::cout << "caught std::invalid_argument: " << error.what() << '\n';
    }
    try {
        throw std::runtime_error("runtime");
    } catch (const std::exception& error) {
        std::cout << "caught std::runtime_error: " << error.what() << '\n';
    }
    try {
        throwNested();
    } catch (const std::logic_error& outer) {
        std::cout << "caught " << outer.what();
        try {
            std::rethrow_if_nested(outer);
        } catch (const std::runtime_error& inner) {
            std::cout << " holding " << inner.what() << '\n';
        }
    }
    std::exception_ptr kept;
    try {
        throw std::out_of_range("kept");
    } catch (...) {
        kept = std::current_exception();
    }
    try {
        std::rethrow_exception(kept);
    } catch (const std::out_of_range& error) {
        std::cout << "rethrown " << error.what() << '\n';
    }
    // Enough of the other headers to link their code in.
    std::mt19937 random(42);
    std::cout << "path " << std::filesystem::path("/procedures/walk.txt").filename().string() << ' '
              << "random " << random() << ' ' << "thread " << (std::this_thread::get_id() == std::thread::id() ? 0 : 1)
              << '\n';
    return 0;
}

// Each round takes far more than the machine has if freed memory were lost.
int memoryCases(int argc, char** argv)
{
    constexpr std::size_t mebibyte = 1024 * 1024;
    for (int i = 0; i < 300; ++i) {
        void* block = std::malloc(mebibyte);
        if (block == nullptr) {
            std::cout << "malloc of 1 MiB failed at iteration " << i << '\n';
            return 1;
        }
        std::memset(block, i, mebibyte);
        std::free(block);
    }
    std::cout << "malloc and free of 1 MiB: 300 times\n";
    void* blocks[12];
    for (int round = 0; round < 40; ++round) {
        for (void*& block : blocks) {
            block = std::malloc(mebibyte + 4096 * round);
            if (block == nullptr) {
                std::cout << "12 blocks of 1 MiB: failed in round " << round << '\n';
                return 1;
            }
            std::memset(block, round, mebibyte);
        }
        for (void* block : blocks) {
            std::free(block);
        }
    }
    std::cout << "12 blocks of 1 MiB taken and freed: 40 times\n";
    // Large blocks grown and shrunk by realloc, which remaps them: their
    // bytes stay, whether moved or grown in place.
    for (int round = 0; round < 40; ++round) {
        auto* block = static_cast<unsigned char*>(std::malloc(mebibyte));
        void* between = std::malloc(mebibyte);
        if (block == nullptr || between == nullptr) {
            std::cout << "realloc: no first block in round " << round << '\n';
            return 1;
        }
        for (std::size_t i = 0; i < mebibyte; ++i) {
            block[i] = static_cast<unsigned char>(i * 7 + round);
        }
        // Freed every other round: the block grows in place where it can.
        if (round % 2 == 0) {
            std::free(between);
            between = nullptr;
        }
        for (std::size_t size : {3 * mebibyte, 2 * mebibyte, 5 * mebibyte}) {
            auto* grown = static_cast<unsigned char*>(std::realloc(block, size));
            if (grown == nullptr) {
                std::cout << "realloc to " << size << " failed in round " << round << '\n';
                return 1;
            }
            block = grown;
            for (std::size_t i = 0; i < mebibyte; ++i) {
                if (block[i] != static_cast<unsigned char>(i * 7 + round)) {
                    std::cout << "realloc to " << size << " lost byte " << i << " in round " << round << '\n';
                    return 1;
                }
            }
        }
        std::free(between);
        std::free(block);
    }
    std::cout << "realloc of 1 MiB to 3, 2 and 5 MiB: bytes kept, 40 times\n";
    std::size_t total = 0;
    for (int i = 0; i < 100; ++i) {
        std::string text(700 * 1024, static_cast<char>('a' + i % 26));
        text += text.substr(0, 1000 + i);
        total += text.size();
    }
    std::cout << "strings of 700 KB: " << total << " bytes\n";
    if (argc > 2) {
        for (int reading = 1; reading <= 3; ++reading) {
            std::ifstream file(argv[2], std::ios::binary);
            const std::string contents{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            std::cout << "file read " << reading << ": " << contents.size() << " bytes\n";
        }
    }
    return 0;
}

// Whether a sleep waited at least as long as asked: the lower bound only,
// as the upper one depends on how busy the machine is.
void report(const char* name, long result, Clock::time_point start, std::chrono::milliseconds asked)
{
    const auto waited = Clock::now() - start;
    std::cout << name << ": " << result << (waited >= asked ? ", waited" : ", returned early") << '\n';
}

int sleepCases()
{
    auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    report("sleep_for 300 ms", 0, start, std::chrono::milliseconds(300));

    start = Clock::now();
    timespec asked{0, 50'000'000};
    report("nanosleep 50 ms", nanosleep(&asked, nullptr), start, std::chrono::milliseconds(50));

    start = Clock::now();
    report("clock_nanosleep 50 ms", clock_nanosleep(CLOCK_MONOTONIC, 0, &asked, nullptr), start,
           std::chrono::milliseconds(50));

    start = Clock::now();
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_nsec += 80'000'000;
    if (until.tv_nsec >= 1'000'000'000) {
        until.tv_nsec -= 1'000'000'000;
        ++until.tv_sec;
    }
    report("clock_nanosleep until 80 ms on", clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr), start,
           std::chrono::milliseconds(80));

    start = Clock::now();
    report("usleep 50 ms", usleep(50'000), start, std::chrono::milliseconds(50));

    start = Clock::now();
    report("sleep 1 s", sleep(1), start, std::chrono::milliseconds(1000));

    const timespec wrong{0, 1'000'000'000};
    const int result = nanosleep(&wrong, nullptr);
    std::cout << "nanosleep of 10^9 ns: " << result << ' ' << std::strerror(errno) << '\n';
    std::cout << "clock_nanosleep on an unknown clock: " << clock_nanosleep(99, 0, &asked, nullptr) << '\n';
    return 0;
}

}  // namespace

int runLibraryCalls(int argc, char** argv, char**)
{
    const std::string_view what = argc > 1 ? argv[1] : "";
    if (what == "throw" || argc < 2) {
        return throwCases();
    }
    if (what == "uncaught") {
        throw std::logic_error("nobody catches it");
    }
    if (what == "memory") {
        return memoryCases(argc, argv);
    }
    if (what == "sleep") {
        return sleepCases();
    }
    if (what == "sleep-long") {
        std::cout << "sleeping" << std::endl;
        sleep(86400);
        std::cout << "woke up\n";
        return 0;
    }
    if (what == "pause-long") {
        std::cout << "pausing" << std::endl;
        pause();
        std::cout << "woke up\n";
        return 0;
    }
    if (what == "sleep-typed") {
        std::cout << "sleeping in a command" << std::endl;
        const char* const stopped = runTypedCommand([](void*) { sleep(86400); }, nullptr);
        std::cout << "command: " << (stopped != nullptr ? stopped : "ran to its end") << '\n';
        std::cout << "sleeping outside" << std::endl;
        sleep(86400);
        std::cout << "woke up\n";
        return 0;
    }
    if (what == "thread-stop") {
        std::jthread worker([](std::stop_token stop) {
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::cout << "worker stopped" << std::endl;
        });
        std::cout << "waiting with a worker" << std::endl;
        waitMicroseconds(std::uint64_t{86400} * 1'000'000);
        std::cout << "waited a day\n";
        return 0;
    }
    if (what == "exit" && argc > 3) {
        std::cout << argv[3] << std::flush;
        std::exit(std::atoi(argv[2]));
    }
    std::cout << "usage: library-calls throw|uncaught|memory [FILE]|sleep|sleep-long|pause-long|sleep-typed|exit STATUS "
                 "TEXT|thread-stop\n";
    return 2;
}
