#pragma once

// One pass of the echo: program the parallel interface (port A in, B and C
// out), read port A, show the byte on standard output, copy it to port B.
void echoPass();

// The program's main routine: clears the screen, prints the banner and runs
// echo passes until the machine is reset. Never returns.
[[noreturn]] void runEchoTest(int argc, char** argv, char** envp);
