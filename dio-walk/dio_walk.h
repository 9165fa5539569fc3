#pragma once

// Walks a single 1 and then a single 0 across the digital register's eight
// outputs, one step every N ms (argv[1], default 100), and reads the inputs
// after each step: with a loopback cable from outputs to inputs every step
// reads back what was written. Prints one line a step and a summary;
// returns 0 when every step matched, 1 otherwise, 2 on a bad argument.
int runDioWalk(int argc, char** argv, char** envp);
