#pragma once

#include <cstddef>

#include "programs/board-shell/shell_session.h"

// A script's results, as the program's exit status.
inline constexpr int scriptPassed = 0;
inline constexpr int scriptFailed = 1;  // an expectation did not hold
inline constexpr int scriptBad = 2;     // refused before anything ran
inline constexpr int scriptCut = 3;     // cut short by the host, no check failed

// Checks every line of a script, as the session would admit it in order,
// without touching the board: each word, each `repeat` with its `end` (a
// body checked as its first run and as every later one), and the waits
// added up over every repeat. Each bad line is one "FILE:LINE: what is
// wrong" on `out`. True when none is bad.
bool checkScript(std::ostream& out, const char* file, const char* text, std::size_t length);

// Checks the script whole, then runs it through the session to the end, to
// `quit` or to the first failed expectation (with --keep-going, past every
// one). Ends with a line per check of a soak (a script with `repeat`): its
// runs and failures, then the session's summary line.
int runScript(ShellSession& session, const char* file, const char* text, std::size_t length);
