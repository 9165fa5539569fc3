#pragma once

#include <csignal>

// How a run ends early on the bare PC, the way the Linux host ends it
// (platform/linux/run_end): the run-time's own waits and port accesses throw
// ProgramStop, which unwinds every frame to main (program_main.cpp) or to
// the typed command running. Nothing here runs inside a system call: there
// Ctrl-C only makes SIGINT pending (pc_clock.h), and the run-time's handler
// for it, run at the call's exit, sets stopSignal.
struct ProgramStop {
    int exitCode;
    const char* why = nullptr;
};

// Set by the run-time's SIGINT handler while the program runs.
extern volatile std::sig_atomic_t stopSignal;

// Throws ProgramStop with SIGINT's status once it came; inline: every wait
// of the run-time asks.
void endRunOnStopSignal();

// Ctrl-C seen by a wait of the run-time's own, outside any call: SIGINT
// sent to the program, as the terminal would, then endRunOnStopSignal.
void stopKeySeen();

// A limit the boot line set (until=, passes=) reached at a port access or
// a wait of the run-time: the run ends here, as Ctrl-C ends it; the
// program is told why (setRunCut, platform/runtime.h) and the exit status
// is what it answers, else 0, as under Linux.
[[noreturn]] void cutProgramRun(const char* why);
