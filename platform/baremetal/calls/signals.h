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

// Runs what each pending unblocked signal asks for; after every call.
void deliverPendingSignals();
