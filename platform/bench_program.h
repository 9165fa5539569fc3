#pragma once

// The files a program's own arguments name for it to read, so the host
// writes no output over them. A program names a handful at most.
struct ProgramInputs {
    struct File {
        const char* what;  // as the program's usage calls it: "SCRIPT"
        const char* path;
    };
    static constexpr int most = 8;
    File files[most]{};
    int count = 0;

    // False when the list is full: the check refuses the run.
    bool add(const char* what, const char* path)
    {
        if (count == most) {
            return false;
        }
        files[count++] = File{what, path};
        return true;
    }
};

// What a host knows of the program it runs. Each program's build generates
// the definitions (cmake/bench_program.cmake); the host's start-up uses them.
struct BenchProgram {
    const char* name;
    bool countsPasses;  // the host's --passes applies: a pass begins with the mode word
    // Talks in lines: on a Linux terminal its console is the terminal
    // itself, where the terminal's line editor works, not the live screen
    // (which --console screen still gives).
    bool terminalLines;
    // Before the host opens any file it writes: the program's own
    // arguments checked as far as they can be without the board, and the
    // files it reads named in `inputs`. 0 to go on; else the check has said
    // why, and this is the exit status. Null for a program with nothing to
    // check; its entry still checks its arguments, as on a host with no
    // files.
    int (*checkArguments)(int argc, char** argv, ProgramInputs& inputs);
    // For --help: the program's own arguments in the usage line, and a few
    // lines (C escapes) saying what they are; empty for none.
    const char* arguments;
    const char* argumentsHelp;
};

extern const BenchProgram benchProgram;

// Calls the program's entry; its result is the exit status.
int enterBenchProgram(int argc, char** argv, char** envp);
