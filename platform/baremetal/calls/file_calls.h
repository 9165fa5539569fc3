#pragma once

#include "platform/baremetal/calls/system_call_frame.h"

// The system calls on descriptors and paths: the console on descriptors 0-2
// (one terminal, as a login leaves them), the boot medium's files and
// folders from 3 up, read-only. True when the call is one of them, its
// result (or negative errno) in result.
bool answerFileCall(const SystemCallFrame& call, long& result);

// The descriptors a program may have open at once, RLIMIT_NOFILE.
inline constexpr int openFileLimit = 1024;
