#include <csignal>
#include <iostream>

#include "platform/baremetal/devices/stop_key.h"
#include "platform/baremetal/end/program_end.h"
#include "platform/baremetal/runtime/run_cut.h"
#include "platform/baremetal/runtime/simulated_board.h"
#include "platform/bench_program.h"
#include "platform/console_stream.h"
#include "platform/key_line_stream.h"
#include "platform/runtime.h"
#include "platform/signal_status.h"

namespace {

// Where Ctrl-C in a wait returns to: the typed command running, else the
// program's start. GCC's own non-local jump, which keeps to the general
// registers the clock's code is built for. The frames it leaves are
// dropped as they are, their destructors not run.
void* runStop[5];
bool runStopSet = false;
void** commandStop = nullptr;

constexpr int stoppedStatus = signalExitStatus(SIGINT);

RunCut runCut = nullptr;

// Why the run was cut at a limit, while it unwinds to main.
const char* limitCut = nullptr;

// The command run with Ctrl-C's jump aimed at `stop`; the aim before is
// back however the command ends, an exception too.
void runStoppable(void (*command)(void* context), void* context, void** stop)
{
    struct Aim {
        void** const before = commandStop;
        ~Aim() { commandStop = before; }
    } aim;
    commandStop = stop;
    command(context);
}

}  // namespace

void setRunCut(RunCut cut)
{
    runCut = cut;
}

// Ctrl-C in the command's wait comes back here and the program goes on, as
// under Linux, where its SIGINT ends the command alone.
const char* runTypedCommand(void (*command)(void* context), void* context)
{
    void* here[5];
    // Kept in memory: the jump back restores no register.
    void** volatile const outer = commandStop;
    if (__builtin_setjmp(here) == 0) {
        runStoppable(command, context, here);
        return nullptr;
    }
    // The jump passed over runStoppable's own putting back.
    commandStop = outer;
    std::cout << "^C" << std::endl;
    return "stopped by Ctrl-C";
}

void stopProgramRun()
{
    if (commandStop != nullptr) {
        __builtin_longjmp(commandStop, 1);
    }
    if (runStopSet) {
        __builtin_longjmp(runStop, 1);
    }
}

void cutProgramRun(const char* why)
{
    // Past the program's run (its account being given), the limit ends it.
    if (!runStopSet) {
        endProgram(0);
    }
    // A limit ends the whole run, a typed command's too.
    limitCut = why;
    __builtin_longjmp(runStop, 1);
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
    if (__builtin_setjmp(runStop) == 0) {
        runStopSet = true;
        status = enterBenchProgram(argc, argv, envp);
    } else if (limitCut != nullptr) {
        // The program told why, as under Linux; the stream may have been
        // cut in the middle of a write.
        runStopSet = false;
        commandStop = nullptr;
        std::cout.clear();
        status = runCut != nullptr ? runCut(limitCut) : 0;
    } else {
        // Ctrl-C outside a typed command is SIGINT's: the program's own
        // account, then 130. A Ctrl-C in the account's own waits is one
        // too many: they run on.
        runStopSet = false;
        std::cout << "^C" << std::endl;
        if (runCut != nullptr) {
            runCut("stopped by SIGINT");
        }
        status = stoppedStatus;
    }
    runStopSet = false;
    return status;
}
