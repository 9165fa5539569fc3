#pragma once

#include <cstdint>

#include "platform/baremetal/calls/system_call_frame.h"

// The program's threads on the PC's one processor, as Linux gives them to
// glibc's pthread_create: clone of a thread sharing everything (its own
// stack, thread segment and thread id), the thread's end waking whoever
// joins it, and gettid, set_tid_address, set_robust_list, sched_yield.
// Every thread runs at ring 0 on its own stack, which also holds the
// layer's frames while it is in a call; one thread runs at a time. The
// timer's tick moves the processor on to the next thread that can run,
// but never in the middle of a call: the layer's state is touched by one
// thread at a time, with no locks. A thread waiting in a call lets the
// others run.

// True when the call is one of the above, its result (or negative errno)
// in result. A thread's exit does not come back.
bool answerThreadCall(const SystemCallFrame& call, long& result);

// The running thread's id: the process's (1) for the first thread.
long runningThread();

// Whether a thread of that id runs or waits.
bool threadLives(long id);

// Around each call: while a thread is in one, the tick does not move on.
void enterCall();
void leaveCall();

// How a wait inside a call ended.
enum class WaitEnd : std::uint8_t { woken, timedOut, interrupted };

// Waits inside a call until *woken turns true (another thread's wake;
// nullptr: none can), the program's clock reads `until` (microseconds
// since the start; UINT64_MAX: never), or Ctrl-C (SIGINT then pending),
// whichever comes first. Alone, the thread waits on the clock as a
// program of one thread does; else the others run meanwhile, and when
// none can, the time passes to the first that can (the simulated board's
// time at once).
WaitEnd waitInCall(std::uint64_t until, const volatile bool* woken);
