#pragma once

// What a host knows of the program it runs. Each program's build generates
// the definitions (cmake/bench_program.cmake); the host's start-up uses them.
struct BenchProgram {
    const char* name;
    bool countsPasses;  // the host's --passes applies: a pass begins with the mode word
    // Talks in lines: on a Linux terminal its console is the terminal
    // itself, where the terminal's line editor works, not the live screen
    // (which --console screen still gives).
    bool terminalLines;
    // For --help: the program's own arguments in the usage line, and a few
    // lines (C escapes) saying what they are; empty for none.
    const char* arguments;
    const char* argumentsHelp;
};

extern const BenchProgram benchProgram;

// Calls the program's entry; its result is the exit status.
int enterBenchProgram(int argc, char** argv, char** envp);

// An entry may return a status or nothing at all, or never return.
inline int exitStatusOf(int (*entry)(int, char**, char**), int argc, char** argv, char** envp)
{
    return entry(argc, argv, envp);
}

inline int exitStatusOf(void (*entry)(int, char**, char**), int argc, char** argv, char** envp)
{
    entry(argc, argv, envp);
    return 0;
}
