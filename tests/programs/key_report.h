#pragma once

// A bench program for the tests of the run-time's keys: prints its
// arguments, "ready", then each key read ("key 0x61") until the end of input
// or a 'q'; with the argument "lines", each line std::cin reads instead.
int runKeyReport(int argc, char** argv, char** envp);
