#include "platform/baremetal/calls/futex_waiters.h"

#include <linux/futex.h>

namespace {

FutexWaiter* firstWaiter = nullptr;

}  // namespace

void queueFutexWaiter(FutexWaiter& waiter)
{
    FutexWaiter** last = &firstWaiter;
    while (*last != nullptr) {
        last = &(*last)->next;
    }
    *last = &waiter;
}

void dropFutexWaiter(FutexWaiter& waiter)
{
    for (FutexWaiter** at = &firstWaiter; *at != nullptr; at = &(*at)->next) {
        if (*at == &waiter) {
            *at = waiter.next;
            return;
        }
    }
}

long wakeFutexWaiters(const std::uint32_t* word, std::uint32_t bitset, std::uint32_t count, const std::uint32_t* to,
                      std::uint32_t moved)
{
    long done = 0;
    for (FutexWaiter** at = &firstWaiter; *at != nullptr;) {
        FutexWaiter& waiter = **at;
        if (waiter.word != word || (waiter.bitset & bitset) == 0) {
            at = &waiter.next;
        } else if (count > 0) {
            --count;
            ++done;
            waiter.woken = true;
            *at = waiter.next;
        } else if (to != nullptr && moved > 0) {
            --moved;
            ++done;
            waiter.word = to;
            at = &waiter.next;
        } else {
            break;
        }
    }
    return done;
}

long wakeFutex(const std::uint32_t* word, std::uint32_t count)
{
    return wakeFutexWaiters(word, FUTEX_BITSET_MATCH_ANY, count, nullptr, 0);
}
