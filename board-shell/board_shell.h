#pragma once

#include "platform/bench_program.h"

// board-shell [SCRIPT]: every driver operation of the board as a short
// command. Without SCRIPT, commands typed at the prompt (or one a line from
// a pipe), each error one line and the shell going on; ends with exit 0 at
// the end of input or on `quit`. With SCRIPT, the script checked whole,
// then run: 0 when every expectation held, 1 at the first that did not, 2
// for a script refused before anything ran or one that cannot be read.
int runBoardShell(int argc, char** argv, char** envp);

// Before the run, on a host with files: the arguments checked and the
// script read and checked whole, with the same lines and status as
// runBoardShell's refusal; the script named in `inputs`.
int checkBoardShell(int argc, char** argv, ProgramInputs& inputs);
