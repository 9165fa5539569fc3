#pragma once

#include "platform/baremetal/calls/system_call_frame.h"

// Signals a program sends itself (raise, abort, kill of its own id), as
// Linux delivers them to a process of one thread: the handler set with
// sigaction or signal runs, SIG_IGN drops the signal, a blocked one waits
// until unblocked, and one left at SIG_DFL ends the program with 128 + its
// number where Linux would end it (stop signals are dropped: nothing could
// continue the program). True when the call is one of them, its result (or
// negative errno) in result.
bool answerSignalCall(const SystemCallFrame& call, long& result);

// The running thread's mask, which each thread has its own of.
std::uint64_t blockedSignals();
void setBlockedSignals(std::uint64_t mask);

// Runs what each pending unblocked signal asks for; after every call.
void deliverPendingSignals();

// A signal the layer sends the program (Ctrl-C's SIGINT), pending until
// the exit of the call running, as the kernel's.
void sendSignal(int signal);

// tkill's or tgkill's signal to a live thread, pending as the process's:
// 0, or -EINVAL for a number that is no signal.
long sendThreadSignal(int signal);
