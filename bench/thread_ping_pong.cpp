#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

// Two threads hand a turn back and forth through one mutex and one
// condition_variable, ROUNDS times each way (argv[1], 20000 by default):
// every hand-over is a switch from one thread to the other. Prints the
// switches per second, timed by steady_clock between the first hand-over
// and the last, so the start-up is left out.
int runThreadPingPong(int argc, char** argv, char**)
{
    long rounds = 20000;
    if (argc > 1) {
        std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), rounds);
    }
    std::mutex mutex;
    std::condition_variable turned;
    long turn = 0;
    std::thread other([&] {
        for (long round = 0; round < rounds; ++round) {
            std::unique_lock lock(mutex);
            turned.wait(lock, [&] { return turn % 2 == 1; });
            ++turn;
            turned.notify_one();
        }
    });
    const auto start = std::chrono::steady_clock::now();
    for (long round = 0; round < rounds; ++round) {
        std::unique_lock lock(mutex);
        ++turn;
        turned.notify_one();
        turned.wait(lock, [&] { return turn % 2 == 0; });
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    other.join();
    std::cout << "switches: " << turn << " in " << static_cast<long>(seconds * 1e6) << " us, "
              << static_cast<long>(static_cast<double>(turn) / seconds) << " per second" << std::endl;
    return turn == 2 * rounds ? 0 : 1;
}
