#include "platform/bench_program.h"
#include "platform/linux/console_stream.h"
#include "platform/linux/key_line_stream.h"

// What the C library calls once it has started: the standard streams on
// the console and the keys, as the Linux host binds them, then the program.
int main(int argc, char** argv, char** envp)
{
    bindStandardOutput();
    bindStandardInput(true);
    return enterBenchProgram(argc, argv, envp);
}
