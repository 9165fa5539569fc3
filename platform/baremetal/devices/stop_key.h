#pragma once

// Ctrl-C on the bare PC, from the PC keyboard or COM1: there are no signals,
// so a wait looks for it while it waits.

// True when Ctrl-C came among the keys pending; then it and every key not
// yet read, before or after it, are dropped. Other keys are kept for
// readKey (program_keys.cpp).
bool stopKeyTyped();

// Ends what Ctrl-C ends under Linux, where it is SIGINT (program_main.cpp):
// the typed command running (runTypedCommand), the program going on; else
// the program, after its own account, with exit status 130. Returns only
// while neither runs.
void stopProgramRun();
