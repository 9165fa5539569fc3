#pragma once

#include <cstdint>

// futex and futex_time64 as Linux answers them, for a program of one
// thread: nothing else can change a futex's word or wake a wait, so a wait
// lasts until its timeout (or until Ctrl-C ends the run when it has none),
// and a wake finds nobody. Returns what the kernel's call would: the count
// woken (always 0), or a negative errno.
// time64: the timeout is a __kernel_timespec (futex_time64), else the
// 32-bit timespec (futex).
long answerFutex(std::uint32_t* word, int operation, std::uint32_t value, const void* timeout, bool time64,
                 std::uint32_t* second, std::uint32_t third);
