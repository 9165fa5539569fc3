#include <csignal>
#include <iostream>

#include "platform/baremetal/program_end.h"
#include "platform/baremetal/run_cut.h"
#include "platform/baremetal/simulated_board.h"
#include "platform/baremetal/stop_key.h"
#include "platform/bench_program.h"
#include "platform/console_stream.h"
#include "platform/key_line_stream.h"
#include "platform/runtime.h"
#include "platform/signal_status.h"

namespace {

// Where Ctrl-C in a wait returns to while the program runs: GCC's own
// non-local jump, which keeps to the general registers the clock's code
// is built for.
void* stopPoint[5];
bool stopPointSet = false;

constexpr int stoppedStatus = signalExitStatus(SIGINT);

RunCut runCut = nullptr;

// Why the run was cut at a limit, while it unwinds to main.
const char* limitCut = nullptr;

}  // namespace

void setRunCut(RunCut cut)
{
    runCut = cut;
}

// Ctrl-C in a wait still goes back to the program's start.
const char* runTypedCommand(void (*command)(void* context), void* context)
{
    command(context);
    return nullptr;
}

void stopProgramRun()
{
    if (stopPointSet) {
        __builtin_longjmp(stopPoint, 1);
    }
}

void cutProgramRun(const char* why)
{
    // Past the program's run (its account being given), the limit ends it.
    if (!stopPointSet) {
        endProgram(0);
    }
    limitCut = why;
    __builtin_longjmp(stopPoint, 1);
}

// What the C library calls once it has started: the standard streams on
// the console and the keys, as the Linux host binds them (errors too: the
// console is the only place to show them), then the program.
int main(int argc, char** argv, char** envp)
{
    bindStandardOutput(true);
    bindStandardInput(true);
    argc = takeBoardWords(argc, argv);
    if (argc < 0) {
        return 2;
    }
    int status = 0;
    for (;;) {
        if (__builtin_setjmp(stopPoint) == 0) {
            stopPointSet = true;
            status = enterBenchProgram(argc, argv, envp);
            break;
        }
        if (limitCut != nullptr) {
            // The program told why, as under Linux; the stream may have
            // been cut in the middle of a write.
            stopPointSet = false;
            std::cout.clear();
            status = runCut != nullptr ? runCut(limitCut) : 0;
            break;
        }
        std::cout << "^C" << std::endl;
        if (!benchProgram.terminalLines) {
            // Ctrl-C is SIGINT's: the program's own account, then 130.
            if (runCut != nullptr) {
                runCut("stopped by SIGINT");
            }
            status = stoppedStatus;
            break;
        }
        // A program that talks in lines starts again, at its prompt.
    }
    stopPointSet = false;
    return status;
}
