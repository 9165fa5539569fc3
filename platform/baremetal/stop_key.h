#pragma once

// Ctrl-C on the bare PC, from the PC keyboard or COM1: there are no signals,
// so a wait looks for it while it waits.

// True when Ctrl-C came among the keys pending; then it and every key not
// yet read, before or after it, are dropped. Other keys are kept for
// readKey (program_keys.cpp).
bool stopKeyTyped();

// Ends the program's present work (start_program.cpp): a program that talks
// in lines is back at its prompt, any other ends with exit status 130, as
// after SIGINT. Returns only while no program runs.
void stopProgramRun();
