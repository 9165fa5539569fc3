/*
 * Runs the echo test once from the command line. Options are parsed and output files opened first;
 * then the bus is pointed at the real ports or the simulated board, and the console and live
 * terminal are set up. runEchoTest then runs until it returns or throws RunEnded. After the live
 * terminal is stopped, the trace file is closed and the screen dump written, and a failure of
 * either turns a zero exit code into 1. Exit code 2 means a bad option or a file that cannot be
 * opened; 1 means no port grant or a live terminal that would not start.
 */
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/echo_routine.h"
#include "console/text_console.h"
#include "platform/linux/console_stream.h"
#include "platform/linux/direct_ports.h"
#include "platform/linux/host_bus.h"
#include "platform/linux/host_options.h"
#include "platform/linux/linux_console_host.h"
#include "platform/linux/live_terminal.h"
#include "platform/linux/terminal_display.h"
#include "sim/sim_board.h"

extern char** environ;

namespace {

// Only records the signal number; nothing else runs inside the handler.
void onStopSignal(int signal)
{
    stopSignal = signal;
}

// No SA_RESTART is set, so a blocking call that one of these signals interrupts returns with EINTR
// instead of restarting.
void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

std::FILE* openOutput(const char* option, const std::string& path)
{
    // "wb" truncates a file that already exists.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "echo-test: %s: cannot write '%s': %s\n", option, path.c_str(), std::strerror(errno));
    }
    return file;
}

// Reports false unless all 4000 bytes were written; a cell 0x1F41 goes out as 0x41 then 0x1F.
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

}  // namespace

int main(int argc, char** argv)
{
    const ParsedOptions parsed = parseHostOptions(argc, argv);
    // Every parse error ends the run with exit code 2, before any file is opened.
    if (!parsed.error.empty()) {
        // A bad value gets one line; an unknown word gets the usage too.
        if (parsed.unknownOption) {
            std::fprintf(stderr, "echo-test: %s\n%s", parsed.error.c_str(), hostUsage);
        } else {
            std::fprintf(stderr, "echo-test: %s (see echo-test --help)\n", parsed.error.c_str());
        }
        return 2;
    }
    const HostOptions& options = parsed.options;
    if (options.help) {
        std::fputs(hostUsage, stdout);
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
    HostBus& bus = hostBus();
    if (options.board == BoardChoice::direct) {
        // Without the grant the run stops with exit 1 before the bus is pointed anywhere.
        if (const int error = grantBoardPorts(); error != 0) {
            std::fprintf(stderr,
                         "echo-test: no access to I/O ports 0x300-0x30B: %s (needs root or CAP_SYS_RAWIO on x86 "
                         "Linux; or run without --board direct to use the simulated board)\n",
                         std::strerror(error));
            return 1;
        }
        bus.useDirect();
    } else {
        // Inputs not given on the command line default to all lines high (0xFF) and to the board's
        // default counter clock.
        board.ppi().setInputLines(Ppi8255::portA, options.portA.value_or(0xFF));
        board.digitalRegister().setInputLines(options.dioIn.value_or(0xFF));
        board.setCounterClock(options.counterClockHz.value_or(SimBoard::defaultCounterClockHz));
        bus.useSimulated(&board);
    }
    bus.setTrace(trace);
    if (options.passes) {
        bus.setPassLimit(*options.passes);
    }

    const bool terminal = isatty(STDOUT_FILENO) != 0;
    switch (options.console) {
    case ConsoleChoice::automatic:
        // Automatic gives the screen answer when standard output is a terminal and the host answer
        // otherwise; each explicit choice fixes one answer or neither.
        setConsoleHostAnswers(terminal, !terminal);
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
    if (terminal && (options.console == ConsoleChoice::automatic || options.console == ConsoleChoice::screen)) {
        live.display = &display;
    }
    // The keyboard is used only on the simulated board, without a fixed --port-a value, and when
    // both standard input and standard output are terminals.
    live.keyboard = options.board == BoardChoice::simulated && !options.portA && terminal && isatty(STDIN_FILENO) != 0;
    live.board = options.board == BoardChoice::simulated ? &board : nullptr;

    catchStopSignals();
    // The live terminal starts only when there is something to show or keys to read; a failed
    // start ends the run with exit 1.
    if ((live.display != nullptr || live.keyboard) && !startLiveTerminal(live)) {
        return 1;
    }
    bindStandardOutput();
    int exitCode = 0;
    try {
        runEchoTest(argc, argv, environ);
    } catch (const RunEnded& ended) {
        exitCode = ended.exitCode;
    }
    stopLiveTerminal();

    if (trace != nullptr && std::fclose(trace) != 0) {
        std::fprintf(stderr, "echo-test: --trace: writing '%s' failed\n", options.tracePath.c_str());
        exitCode = exitCode == 0 ? 1 : exitCode;
    }
    // The dump holds the cells as the run left them.
    if (screenDump != nullptr) {
        // The file is closed even when the write failed.
        const bool written = writeScreenDump(screenDump);
        const bool closed = std::fclose(screenDump) == 0;
        if (!written || !closed) {
            std::fprintf(stderr, "echo-test: --screen-dump: writing '%s' failed\n", options.screenDumpPath.c_str());
            exitCode = exitCode == 0 ? 1 : exitCode;
        }
    }
    return exitCode;
}
