#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/text_console.h"
#include "platform/bench_program.h"
#include "platform/linux/console_stream.h"
#include "platform/linux/direct_ports.h"
#include "platform/linux/host_bus.h"
#include "platform/linux/host_options.h"
#include "platform/linux/key_line_stream.h"
#include "platform/linux/linux_console_host.h"
#include "platform/linux/live_terminal.h"
#include "platform/linux/program_clock.h"
#include "platform/linux/screen_text.h"
#include "platform/linux/signal_catch.h"
#include "platform/linux/sim_bench_setup.h"
#include "platform/linux/terminal_capability.h"
#include "platform/linux/terminal_display.h"
#include "sim/sim_board.h"
#include "sim/unmodelled.h"

// The Linux host's start-up for any bench program: the host's options, the
// simulated or the real board, the console, keys and clock, then the
// program's entry with the program's own arguments.

extern char** environ;

namespace {

void onStopSignal(int signal)
{
    stopSignal = signal;
}

// What the simulated board cannot go on with, typed or in a script, is a
// refusal, not a crash: the run ends with exit status 1, the terminal and
// the files put right, and this line said last.
char unmodelledWhat[200];

[[noreturn]] void endRunOnUnmodelled(const char* what)
{
    std::snprintf(unmodelledWhat, sizeof unmodelledWhat, "%s; the run ends here", what);
    throw RunEnded{1, unmodelledWhat};
}

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        catchUnlessIgnored(signal, action);
    }
}

std::FILE* openOutput(const char* option, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: %s: cannot write '%s': %s\n", benchProgram.name, option, path.c_str(),
                     std::strerror(errno));
    }
    return file;
}

bool writeScreenDump(std::FILE* dump)
{
    // Character then attribute, as the cells lie in a PC's text buffer.
    unsigned char bytes[screenCells * 2];
    const std::uint16_t* cells = hostScreenCells();
    for (int i = 0; i < screenCells; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(cells[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(cells[i] >> 8);
    }
    return std::fwrite(bytes, 1, sizeof bytes, dump) == sizeof bytes;
}

// The program sees its own name and its own arguments, not the host's.
std::vector<char*> programArguments(int argc, char** argv, int first)
{
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + first, argv + argc);
    arguments.push_back(nullptr);
    return arguments;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* const name = benchProgram.name;
    const ParsedOptions parsed = parseHostOptions(argc, argv, benchProgram.countsPasses);
    if (!parsed.error.empty()) {
        // A bad value gets one line; an unknown word gets the usage too.
        if (parsed.unknownOption) {
            std::fprintf(stderr, "%s: %s\n%s", name, parsed.error.c_str(),
                         hostUsage(name, benchProgram.countsPasses).c_str());
        } else {
            std::fprintf(stderr, "%s: %s (see %s --help)\n", name, parsed.error.c_str(), name);
        }
        return 2;
    }
    const HostOptions& options = parsed.options;
    if (options.help) {
        std::fputs(hostUsage(name, benchProgram.countsPasses).c_str(), stdout);
        return 0;
    }

    // Every file is opened before the first pass, so a bad path leaves
    // nothing half-done.
    std::FILE* trace = nullptr;
    std::FILE* screenDump = nullptr;
    if (!options.tracePath.empty() && (trace = openOutput("--trace", options.tracePath)) == nullptr) {
        return 2;
    }
    if (!options.screenDumpPath.empty()
        && (screenDump = openOutput("--screen-dump", options.screenDumpPath)) == nullptr) {
        return 2;
    }

    static SimBoard board;
    if (const int status = armSimBench(options, board); status != 0) {
        return status;
    }
    HostBus& bus = hostBus();
    if (options.board == BoardChoice::direct) {
        if (const int error = grantBoardPorts(); error != 0) {
            std::fprintf(stderr, "%s: %s\n", name, boardPortsRefusal(error).c_str());
            return 1;
        }
        bus.useDirect();
    } else {
        board.ppi().setInputLines(Ppi8255::portA, options.portA.value_or(0xFF));
        board.digitalRegister().setInputLines(options.dioIn.value_or(0xFF));
        board.setCounterClock(options.counterClockHz.value_or(SimBoard::defaultCounterClockHz));
        bus.useSimulated(&board);
        setUnmodelledStop(endRunOnUnmodelled);
    }
    startProgramClock(options.board == BoardChoice::simulated ? &board : nullptr);
    bus.setTrace(trace);
    if (options.passes) {
        bus.setPassLimit(*options.passes);
    }

    const bool terminal = isatty(STDOUT_FILENO) != 0;
    // A program that talks in lines keeps the terminal as it is; a terminal
    // without cursor moves gets the console's text.
    const bool liveScreen = terminal && !benchProgram.terminalLines
                            && (options.console != ConsoleChoice::automatic || terminalShowsScreen(name));
    switch (options.console) {
    case ConsoleChoice::automatic:
        setConsoleHostAnswers(liveScreen, !liveScreen);
        break;
    case ConsoleChoice::screen:
        setConsoleHostAnswers(true, false);
        break;
    case ConsoleChoice::host:
        setConsoleHostAnswers(false, true);
        break;
    case ConsoleChoice::none:
        setConsoleHostAnswers(false, false);
        break;
    }

    // Drawn live where someone watches; on the simulated board without
    // fixed lines, the keyboard drives port A.
    static TerminalDisplay display;
    LiveTerminalSetup live;
    if (terminal
        && ((options.console == ConsoleChoice::automatic && liveScreen) || options.console == ConsoleChoice::screen)) {
        live.display = &display;
    }
    // A program's lines are typed on the keyboard: they are no port A's.
    live.keyboard = options.board == BoardChoice::simulated && !simBenchDrivesPortA(options) && terminal
                    && isatty(STDIN_FILENO) != 0 && (!benchProgram.terminalLines || live.display != nullptr);
    live.board = options.board == BoardChoice::simulated ? &board : nullptr;
    live.glyphs = localeGlyphs();

    catchStopSignals();
    if ((live.display != nullptr || live.keyboard) && !startLiveTerminal(live)) {
        return 1;
    }
    bindStandardOutput();
    bindStandardInput(liveTerminalReadsKeys());
    std::vector<char*> arguments = programArguments(argc, argv, parsed.programArguments);
    int exitCode = 0;
    bool finished = false;
    const char* why = nullptr;
    try {
        exitCode = enterBenchProgram(static_cast<int>(arguments.size() - 1), arguments.data(), environ);
        finished = true;
    } catch (const RunEnded& ended) {
        // Status 0 is the pass limit's: the run did what was asked.
        finished = ended.exitCode == 0;
        exitCode = ended.exitCode;
        why = ended.why;
    }
    stopLiveTerminal();
    if (why != nullptr) {
        std::fprintf(stderr, "%s: %s\n", name, why);
    }
    // A program that ended by itself or after its passes leaves its last
    // screen in the shell's.
    if (finished && live.display != nullptr && !writeScreenText(stdout, hostScreenCells(), live.glyphs)) {
        exitCode = exitCode == 0 ? 1 : exitCode;
    }
    exitCode = finishSimBench(exitCode);

    if (trace != nullptr && std::fclose(trace) != 0) {
        std::fprintf(stderr, "%s: --trace: writing '%s' failed\n", name, options.tracePath.c_str());
        exitCode = exitCode == 0 ? 1 : exitCode;
    }
    if (screenDump != nullptr) {
        // The file is closed even when the write failed.
        const bool written = writeScreenDump(screenDump);
        const bool closed = std::fclose(screenDump) == 0;
        if (!written || !closed) {
            std::fprintf(stderr, "%s: --screen-dump: writing '%s' failed\n", name, options.screenDumpPath.c_str());
            exitCode = exitCode == 0 ? 1 : exitCode;
        }
    }
    return exitCode;
}
