#pragma once

#include <cstdint>

// futex and futex_time64 as Linux answers them: a wait queues the thread
// on its word until a wake (of a matching bitset) takes it, its timeout
// passes or Ctrl-C interrupts it (EINTR, SIGINT pending); wakes take the
// waiters in the order they came; a requeue wakes some and moves others to
// a second word. Returns what the kernel's call would: the count woken (and
// moved), or a negative errno.
// time64: the timeout is a __kernel_timespec (futex_time64), else the
// 32-bit timespec (futex).
long answerFutex(std::uint32_t* word, int operation, std::uint32_t value, const void* timeout, bool time64,
                 std::uint32_t* second, std::uint32_t third);
