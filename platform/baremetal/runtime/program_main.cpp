#include <signal.h>

#include <csignal>
#include <iostream>

#include "platform/baremetal/devices/pc_clock.h"
#include "platform/baremetal/end/program_end.h"
#include "platform/baremetal/runtime/program_stop.h"
#include "platform/baremetal/runtime/simulated_board.h"
#include "platform/bench_program.h"
#include "platform/console_stream.h"
#include "platform/key_line_stream.h"
#include "platform/runtime.h"
#include "platform/signal_status.h"

volatile std::sig_atomic_t stopSignal = 0;

namespace {

RunCut runCut = nullptr;

// Whether the program's run goes on: past it (its account being given), a
// limit ends the machine and a Ctrl-C is one too many, ignored.
bool running = false;

void onStopSignal(int signal)
{
    stopSignal = signal;
}

void catchStopSignal(sighandler_t handler)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

// The program told why its run was cut, after whatever line it had begun;
// its status where the run's own is 0.
int tellCut(const char* why, int status)
{
    std::cout.clear();
    std::cerr.clear();
    const int told = runCut != nullptr ? runCut(why) : 0;
    return status == 0 ? told : status;
}

}  // namespace

void endRunOnStopSignal()
{
    if (stopSignal != 0 && running) {
        throw ProgramStop{signalExitStatus(stopSignal)};
    }
}

void stopKeySeen()
{
    raise(SIGINT);
    endRunOnStopSignal();
}

void waitMicroseconds(std::uint64_t microseconds)
{
    endRunOnStopSignal();
    if (!waitForRunTime(microseconds, &stopSignal)) {
        stopKeySeen();
    }
    endRunOnStopSignal();
}

void cutProgramRun(const char* why)
{
    if (!running) {
        endProgram(0);
    }
    throw ProgramStop{0, why};
}

void setRunCut(RunCut cut)
{
    runCut = cut;
}

// Ctrl-C while the command runs stops it and the program goes on, as under
// Linux, where its SIGINT ends the command alone: whether it unwound the
// command or only cut a wait short that the command then got over.
const char* runTypedCommand(void (*command)(void* context), void* context)
{
    try {
        command(context);
    } catch (const ProgramStop& stop) {
        if (stop.why != nullptr || stopSignal != SIGINT) {
            throw;
        }
    }
    if (stopSignal != SIGINT) {
        return nullptr;
    }
    stopSignal = 0;
    std::cout.clear();
    std::cout << "^C" << std::endl;
    return "stopped by Ctrl-C";
}

// What the C library calls once it has started: the standard streams on
// the console and the keys, as the Linux host binds them (errors too: the
// console is the only place to show them), then the program, its SIGINT
// caught as the Linux host catches it.
int main(int argc, char** argv, char** envp)
{
    bindStandardOutput(true);
    bindStandardInput(true);
    argc = takeBoardWords(argc, argv);
    if (argc < 0) {
        return 2;
    }
    catchStopSignal(onStopSignal);
    running = true;
    int status = 0;
    bool cut = false;
    const char* why = nullptr;
    try {
        status = enterBenchProgram(argc, argv, envp);
    } catch (const ProgramStop& stop) {
        cut = true;
        status = stop.exitCode;
        why = stop.why != nullptr ? stop.why : "stopped by SIGINT";
    }
    running = false;
    // A Ctrl-C in the account's own waits is one too many: they run on.
    catchStopSignal(SIG_IGN);
    if (stopSignal != 0) {
        std::cout.clear();
        std::cout << "^C" << std::endl;
    }
    if (cut) {
        return tellCut(why, status);
    }
    // A signal that came after the program's last look at it is no
    // success all the same, as under the Linux host.
    return status == 0 && stopSignal != 0 ? signalExitStatus(stopSignal) : status;
}
