#pragma once

#include <cstdint>

// The threads waiting on futex words, in the order their waits began,
// which the wakes follow. Below the threads, which wake a thread's
// CLEARTID word as it ends, and the futex calls, which wait here.

// A thread waiting on a word, on its own stack while it waits.
struct FutexWaiter {
    const std::uint32_t* word;
    std::uint32_t bitset;
    volatile bool woken;
    FutexWaiter* next;
};

void queueFutexWaiter(FutexWaiter& waiter);
// Takes out a waiter that was not woken (its wait timed out or was cut).
void dropFutexWaiter(FutexWaiter& waiter);

// Wakes up to `count` waiters on word whose bitset meets `bitset`, then
// moves up to `moved` of the others on it to `to` (when given). Returns
// how many were woken and moved.
long wakeFutexWaiters(const std::uint32_t* word, std::uint32_t bitset, std::uint32_t count, const std::uint32_t* to,
                      std::uint32_t moved);

// A wake of up to `count` waiters on word, as FUTEX_WAKE; returns how many.
long wakeFutex(const std::uint32_t* word, std::uint32_t count);
