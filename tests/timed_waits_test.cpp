#include <gtest/gtest.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/single_threaded.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <semaphore>
#include <shared_mutex>
#include <thread>

#include "platform/linux/board_choice/host_bus.h"
#include "platform/linux/runtime/program_clock.h"
#include "sim/sim_board.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t nsPerMs = 1000000;

// now on the program's clock, plus ms.
timespec fromNow(clockid_t clock, std::uint64_t ms)
{
    timespec at{};
    clock_gettime(clock, &at);
    const std::uint64_t ns = static_cast<std::uint64_t>(at.tv_nsec) + ms * nsPerMs;
    at.tv_sec += static_cast<time_t>(ns / 1000000000);
    at.tv_nsec = static_cast<long>(ns % 1000000000);
    return at;
}

struct TimedWait {
    const char* name;
    std::function<bool()> timesOut;  // true when the wait reports its timeout
    bool timeout;
    std::uint64_t boardNs;  // how far the board moves on
};

// The simulated board for one test, its clock the program's.
class TimedWaits : public testing::Test {
protected:
    void SetUp() override
    {
        hostBus().useSimulated(&board_);
        startProgramClock(&board_);
    }
    void TearDown() override
    {
        startProgramClock(nullptr);
        hostBus().useDirect();
    }
    void check(const TimedWait& wait)
    {
        const std::uint64_t before = board_.nowNs();
        EXPECT_EQ(wait.timesOut(), wait.timeout) << wait.name;
        EXPECT_EQ(board_.nowNs() - before, wait.boardNs) << wait.name;
    }

    SimBoard board_;
};

// With the program's one thread nobody can end a wait: one that nothing
// satisfies lasts its timeout in the board's time, and reports it; one
// satisfied at once returns at once, the board where it was. Through the
// C++ library (static, as a bench program links it) and the C library.
TEST_F(TimedWaits, OneThreadWaitsItsTimeoutOnTheBoard)
{
    ASSERT_NE(__libc_single_threaded, 0) << "a thread was started before this test";
    std::mutex mutex;
    std::condition_variable condition;
    std::condition_variable_any anyCondition;
    // Held by this very thread, the only one that could free it: the C++
    // standard leaves a second lock undefined, the C library waits it out.
    std::timed_mutex held;
    held.lock();
    std::timed_mutex unheld;
    std::recursive_timed_mutex recursive;
    recursive.lock();
    std::promise<int> never;
    std::future<int> unset = never.get_future();
    std::promise<int> kept;
    kept.set_value(7);
    std::future<int> set = kept.get_future();
    std::counting_semaphore<4> empty(0);
    std::counting_semaphore<4> posted(1);
    sem_t cEmpty;
    sem_t cPosted;
    ASSERT_EQ(sem_init(&cEmpty, 0, 0), 0);
    ASSERT_EQ(sem_init(&cPosted, 0, 1), 0);
    pthread_mutex_t cHeld = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&cHeld);

    const TimedWait waits[] = {
        {"condition_variable::wait_for 10 ms",
         [&] {
             std::unique_lock lock(mutex);
             return condition.wait_for(lock, 10ms) == std::cv_status::timeout;
         },
         true, 10 * nsPerMs},
        {"condition_variable::wait_until system_clock + 3 ms",
         [&] {
             std::unique_lock lock(mutex);
             return condition.wait_until(lock, std::chrono::system_clock::now() + 3ms) == std::cv_status::timeout;
         },
         true, 3 * nsPerMs},
        {"condition_variable::wait_for 1 h, its predicate true",
         [&] {
             std::unique_lock lock(mutex);
             return !condition.wait_for(lock, 1h, [] { return true; });
         },
         false, 0},
        {"condition_variable_any::wait_for 2 ms",
         [&] {
             std::unique_lock lock(mutex);
             return anyCondition.wait_for(lock, 2ms) == std::cv_status::timeout;
         },
         true, 2 * nsPerMs},
        {"timed_mutex::try_lock_for 25 ms, held", [&] { return !held.try_lock_for(25ms); }, true, 25 * nsPerMs},
        {"timed_mutex::try_lock_until system_clock + 7 ms, held",
         [&] { return !held.try_lock_until(std::chrono::system_clock::now() + 7ms); }, true, 7 * nsPerMs},
        {"timed_mutex::try_lock_for 1 h, free",
         [&] {
             const bool locked = unheld.try_lock_for(1h);
             if (locked) {
                 unheld.unlock();
             }
             return !locked;
         },
         false, 0},
        {"recursive_timed_mutex::try_lock_for 1 h, held by this thread",
         [&] {
             const bool locked = recursive.try_lock_for(1h);
             if (locked) {
                 recursive.unlock();
             }
             return !locked;
         },
         false, 0},
        {"future::wait_for 40 ms, never set",
         [&] { return unset.wait_for(40ms) == std::future_status::timeout; }, true, 40 * nsPerMs},
        {"future::wait_until system_clock + 1 s, never set",
         [&] { return unset.wait_until(std::chrono::system_clock::now() + 1s) == std::future_status::timeout; }, true,
         1000 * nsPerMs},
        {"future::wait_for 1 h, set", [&] { return set.wait_for(1h) == std::future_status::timeout; }, false, 0},
        {"counting_semaphore::try_acquire_for 5 ms, at 0", [&] { return !empty.try_acquire_for(5ms); }, true,
         5 * nsPerMs},
        {"counting_semaphore::try_acquire_for 1 h, posted", [&] { return !posted.try_acquire_for(1h); }, false, 0},
        {"sem_timedwait 4 ms, at 0",
         [&] {
             const timespec at = fromNow(CLOCK_REALTIME, 4);
             return sem_timedwait(&cEmpty, &at) == -1 && errno == ETIMEDOUT;
         },
         true, 4 * nsPerMs},
        {"sem_clockwait monotonic 6 ms, at 0",
         [&] {
             const timespec at = fromNow(CLOCK_MONOTONIC, 6);
             return sem_clockwait(&cEmpty, CLOCK_MONOTONIC, &at) == -1 && errno == ETIMEDOUT;
         },
         true, 6 * nsPerMs},
        {"sem_clockwait 1 h, posted",
         [&] {
             const timespec at = fromNow(CLOCK_MONOTONIC, 3600000);
             return sem_clockwait(&cPosted, CLOCK_MONOTONIC, &at) != 0;
         },
         false, 0},
        {"pthread_mutex_timedlock 8 ms, held",
         [&] {
             const timespec at = fromNow(CLOCK_REALTIME, 8);
             return pthread_mutex_timedlock(&cHeld, &at) == ETIMEDOUT;
         },
         true, 8 * nsPerMs},
        {"pthread_mutex_clocklock with a deadline gone, held",
         [&] {
             const timespec at{0, 0};
             return pthread_mutex_clocklock(&cHeld, CLOCK_MONOTONIC, &at) == ETIMEDOUT;
         },
         true, 0},
    };
    for (const TimedWait& wait : waits) {
        check(wait);
    }
    EXPECT_NE(__libc_single_threaded, 0) << "the waits started a thread";

    // A deadline that is no time is the C library's to refuse; the board
    // stays.
    const timespec bad{0, 1000000000};
    const std::uint64_t before = board_.nowNs();
    EXPECT_EQ(pthread_mutex_timedlock(&cHeld, &bad), EINVAL);
    EXPECT_EQ(board_.nowNs(), before);

    held.unlock();
    recursive.unlock();
    pthread_mutex_unlock(&cHeld);
    sem_destroy(&cEmpty);
    sem_destroy(&cPosted);
}

// With another thread, that one may end the wait: the wait is real, and
// the board moves on by the real time it took, never past the timeout.
TEST_F(TimedWaits, WithOtherThreadsTheBoardFollowsTheRealWait)
{
    std::timed_mutex held;
    std::promise<void> release;
    std::promise<void> locked;
    std::future<void> released = release.get_future();
    std::future<void> lockedByOther = locked.get_future();
    std::promise<int> answer;
    std::future<int> answered = answer.get_future();
    std::thread other([&] {
        held.lock();
        locked.set_value();
        released.wait();
        held.unlock();
        answer.set_value(42);
    });
    lockedByOther.wait();
    ASSERT_EQ(__libc_single_threaded, 0);

    // Timed out: the real wait lasted at least the timeout.
    check({"timed_mutex::try_lock_for 30 ms, held by the other thread", [&] { return !held.try_lock_for(30ms); }, true,
           30 * nsPerMs});

    release.set_value();
    const std::uint64_t before = board_.nowNs();
    EXPECT_EQ(answered.wait_for(1h), std::future_status::ready);
    EXPECT_LT(board_.nowNs() - before, std::uint64_t{3600} * 1000 * nsPerMs);
    other.join();
}

}  // namespace
