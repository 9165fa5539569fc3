#pragma once

#include <cstddef>

#include "platform/linux/run_end/run_end.h"

// Writes all `size` bytes to `fd`, resuming a write cut short and waiting
// on a non-blocking descriptor that is full. 0 when every byte went out;
// EINTR when a stop signal came first (stopSignal says which); else the
// errno of the write that failed.
int writeAll(int fd, const void* data, std::size_t size);

// For the stop signals' handler, after it has set stopSignal. A signal that
// lands between writeAll's look at stopSignal and the write (or the wait)
// that then blocks would find the call not yet begun and end nothing; from
// there the handler jumps back into writeAll, which returns EINTR. Returns
// when no write is under way.
void stopWaitingWrite();

// How a run ends when writing `what` failed with writeAll's `error`: the
// stop signal's status; 128+SIGPIPE and no word when the reader has gone,
// as Unix tools end; else exit status 1 and "what: reason".
RunEnded outputFailure(int error, const char* what);
