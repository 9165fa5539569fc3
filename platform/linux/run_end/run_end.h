#pragma once

#include <csignal>

#include "platform/signal_status.h"

// Thrown out of a port access, a wait or a write to end the run: after the
// requested number of passes, on a stop signal, on what the simulated board
// does not model, or when output is lost. main() catches it, puts the
// terminal and the files right and then says why, if given.
struct RunEnded {
    int exitCode;
    const char* why = nullptr;
    // Thrown between a command's steps by a stop signal: nothing written
    // was lost, so a command typed at the prompt may end alone.
    bool betweenSteps = false;
};

// Set by the stop signals' handler; the next port access, wait or write
// ends the run.
extern volatile std::sig_atomic_t stopSignal;

// Ends the run with the stop signal's exit status once one has come. Inline:
// every port access asks.
inline void endRunOnStopSignal()
{
    if (stopSignal != 0) {
        throw RunEnded{signalExitStatus(stopSignal), nullptr, true};
    }
}
