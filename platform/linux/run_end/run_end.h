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

// A program busy in its own code (a loop that computes or allocates, with
// no port access, wait or write) never comes to that look. So while the
// program's code runs, a stop signal is sent again after 200 ms of the
// process's CPU time, and a stop signal that comes while one is pending
// (that repeat, or a second Ctrl-C) ends the run at once through the
// EndAtOnce given: it writes out what the files hold and _exits, from the
// handler, or returns when it cannot yet (a writer in the middle of an
// update), and the repeat comes again.
using EndAtOnce = void (*)(int signal);
// Once per signal the handler catches, before it is caught; false when no
// timer could be made (the run then ends only at its next look).
bool repeatStopSignal(int signal);
void setEndAtOnce(EndAtOnce end);
// True while the program's own code runs (its entry, its account of a cut
// run); false disarms every repeat. Returns what it was.
bool setProgramRunning(bool running);
// A stop signal that ended only a typed line or command: cleared, its
// repeat disarmed; the run goes on.
void takeBackStopSignal();
// From the stop signals' handler, after stopSignal is set; `again` when one
// was already pending. Returns unless the run ends at once.
void stopSignalCame(int signal, bool again);

// Ends the run with the stop signal's exit status once one has come. Inline:
// every port access asks.
inline void endRunOnStopSignal()
{
    if (stopSignal != 0) {
        throw RunEnded{signalExitStatus(stopSignal), nullptr, true};
    }
}
