#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/text_console.h"
#include "platform/bench_program.h"
#include "platform/board_base.h"
#include "platform/linux/checked_write.h"
#include "platform/linux/console_stream.h"
#include "platform/linux/direct_ports.h"
#include "platform/linux/file_clash.h"
#include "platform/linux/host_bus.h"
#include "platform/linux/host_options.h"
#include "platform/linux/key_line_stream.h"
#include "platform/linux/linux_console_host.h"
#include "platform/linux/output_file.h"
#include "platform/linux/live_terminal.h"
#include "platform/linux/program_clock.h"
#include "platform/linux/screen_text.h"
#include "platform/linux/signal_catch.h"
#include "platform/linux/sim_bench_setup.h"
#include "platform/linux/terminal_capability.h"
#include "platform/linux/terminal_display.h"
#include "platform/linux/trace_writer.h"
#include "sim/sim_board.h"
#include "sim/unmodelled.h"
#include "text/escaped.h"

// The Linux host's start-up for any bench program: the host's options, the
// simulated or the real board, the console, keys and clock, then the
// program's entry with the program's own arguments.

extern char** environ;

namespace {

void onStopSignal(int signal)
{
    stopSignal = signal;
    stopWaitingWrite();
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

// SIGPIPE too: the reader of standard output gone, the run still ends in
// order, the trace and the waveform written whole, with status 141.
void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        catchUnlessIgnored(signal, action);
    }
}

// Character then attribute, as the cells lie in a PC's text buffer.
int writeScreenDump(int fd)
{
    unsigned char bytes[screenCells * 2];
    const std::uint16_t* cells = hostScreenCells();
    for (int i = 0; i < screenCells; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(cells[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(cells[i] >> 8);
    }
    return writeAll(fd, bytes, sizeof bytes);
}

std::string programUsage()
{
    return hostUsage(benchProgram.name, benchProgram.countsPasses, benchProgram.arguments, benchProgram.argumentsHelp,
                     !benchProgram.terminalLines);
}

// A failed write after the run: its line, and the worse exit status.
int afterFailure(int exitCode, const RunEnded& ended)
{
    if (ended.why != nullptr) {
        std::fprintf(stderr, "%s: %s\n", benchProgram.name, ended.why);
    }
    return exitCode == 0 ? ended.exitCode : exitCode;
}

int afterWrite(int exitCode, int error, const char* what)
{
    return error == 0 ? exitCode : afterFailure(exitCode, outputFailure(error, what));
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
    // Before any file is opened, so none takes standard output's place.
    openStandardDescriptors();
    const ParsedOptions parsed = parseHostOptions(argc, argv, benchProgram.countsPasses);
    if (!parsed.error.empty()) {
        // A bad value gets one line; an unknown word gets the usage too.
        if (parsed.unknownOption) {
            std::fprintf(stderr, "%s: %s\n%s", name, parsed.error.c_str(),
                         programUsage().c_str());
        } else {
            std::fprintf(stderr, "%s: %s (see %s --help)\n", name, parsed.error.c_str(), name);
        }
        return 2;
    }
    const HostOptions& options = parsed.options;
    if (options.help) {
        const std::string usage = programUsage();
        return afterWrite(0, writeAll(STDOUT_FILENO, usage.data(), usage.size()), "standard output");
    }

    // The program's own arguments, checked before any file is opened to
    // write: a refused script leaves every file as it was.
    std::vector<char*> arguments = programArguments(argc, argv, parsed.programArguments);
    ProgramInputs programInputs;
    if (benchProgram.checkArguments != nullptr) {
        const int status =
            benchProgram.checkArguments(static_cast<int>(arguments.size() - 1), arguments.data(), programInputs);
        if (status != 0) {
            return status;
        }
    }

    const bool terminal = isatty(STDOUT_FILENO) != 0;
    // A program that talks in lines keeps the terminal as it is; a terminal
    // without cursor moves gets the console's text.
    const bool liveScreen = terminal && !benchProgram.terminalLines
                            && (options.console != ConsoleChoice::automatic || terminalShowsScreen(name));
    const bool onScreen = options.console == ConsoleChoice::screen
                          || (options.console == ConsoleChoice::automatic && liveScreen);

    // Everything that can refuse the run does so before any file is
    // emptied: a refused run leaves the files as they were.
    OutputFile trace;
    OutputFile screenDump;
    auto refuse = [&](int status) {
        abandonOutputFile(trace);
        abandonOutputFile(screenDump);
        return status;
    };
    if (!options.screenDumpPath.empty() && !onScreen) {
        std::fprintf(stderr,
                     "%s: --screen-dump: the console is not drawing on the screen (%s), so the dump would be "
                     "blank; add --console screen\n",
                     name,
                     options.console == ConsoleChoice::automatic ? "standard output is not a terminal it draws on"
                                                                 : "--console host or none");
        return 2;
    }
    if (options.traceTime && options.tracePath.empty()) {
        std::fprintf(stderr, "%s: --trace-time: there is no --trace to add the times to\n", name);
        return 2;
    }
    if (!options.tracePath.empty() && !prepareOutputFile("--trace", options.tracePath, trace)) {
        return refuse(2);
    }
    if (!options.screenDumpPath.empty() && !prepareOutputFile("--screen-dump", options.screenDumpPath, screenDump)) {
        return refuse(2);
    }
    // No file written over another the run writes or reads.
    std::vector<RunFile> runFiles;
    for (int i = 0; i < programInputs.count; ++i) {
        runFiles.push_back({programInputs.files[i].what, programInputs.files[i].path});
    }
    if (!options.portAScript.empty()) {
        runFiles.push_back({"--port-a", options.portAScript});
    }
    if (!options.dioInScript.empty()) {
        runFiles.push_back({"--dio-in", options.dioInScript});
    }
    // Lines or keys read from a file.
    struct stat input {};
    if (fstat(STDIN_FILENO, &input) == 0 && S_ISREG(input.st_mode)) {
        runFiles.push_back({"standard input", "", false, STDIN_FILENO});
    }
    for (const OutputFile* file : {&trace, &screenDump}) {
        if (file->open()) {
            runFiles.push_back({file->option, file->path, true, file->fd});
        }
    }
    if (!options.vcdPath.empty()) {
        runFiles.push_back({"--vcd", options.vcdPath, true});
        runFiles.push_back({"--vcd's GTKWave file", options.vcdPath + ".gtkw", true});
    }
    if (const std::string clash = fileClash(runFiles); !clash.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, clash.c_str());
        return refuse(2);
    }

    static SimBoard board;
    if (const int status = armSimBench(options, board); status != 0) {
        return refuse(status);
    }
    HostBus& bus = hostBus();
    useBoardBase(options.base);
    if (options.board == BoardChoice::direct) {
        if (const int error = grantBoardPorts(); error != 0) {
            std::fprintf(stderr, "%s: %s\n", name, boardPortsRefusal(error).c_str());
            return refuse(1);
        }
        bus.useDirect();
    } else {
        // armSimBench set the lines and the clocks.
        bus.useSimulated(&board);
        setUnmodelledStop(endRunOnUnmodelled);
    }
    for (OutputFile* file : {&trace, &screenDump}) {
        if (const int error = startOutputFile(*file); error != 0) {
            std::fprintf(stderr, "%s: %s: cannot empty %s: %s\n", name, file->option, quotedText(file->path).c_str(),
                         std::strerror(error));
            return refuse(1);
        }
    }

    startProgramClock(options.board == BoardChoice::simulated ? &board : nullptr);
    // Static: a 64 KiB buffer.
    static std::unique_ptr<TraceWriter> traceWriter;
    if (trace.open()) {
        traceWriter = std::make_unique<TraceWriter>(trace.fd, options.tracePath);
        bus.setTrace(traceWriter.get());
    }
    if (options.passes) {
        bus.setPassLimit(*options.passes);
    }
    if (options.untilNs) {
        bus.setTimeLimit(*options.untilNs);
    }
    bus.setTraceTime(options.traceTime);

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
    if (terminal && onScreen) {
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
    bindStandardOutput(live.display != nullptr);
    bindStandardInput(liveTerminalReadsKeys());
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
    // What is left to write goes out all the same; only another stop
    // signal cuts it short. A signal that came after the program's last
    // look at it is no success all the same.
    int caughtSignal = stopSignal;
    stopSignal = 0;
    if (why != nullptr) {
        std::fprintf(stderr, "%s: %s\n", name, why);
    }
    // A program that ended by itself or after its passes leaves its last
    // screen in the shell's.
    if (finished && live.display != nullptr) {
        const std::string text = screenText(hostScreenCells(), live.glyphs);
        exitCode = afterWrite(exitCode, writeAll(STDOUT_FILENO, text.data(), text.size()), "standard output");
    }
    exitCode = finishSimBench(exitCode);

    if (traceWriter != nullptr) {
        if (const RunEnded ended = traceWriter->finish(); ended.exitCode != 0) {
            exitCode = afterFailure(exitCode, ended);
        }
        const std::string what = "--trace: writing " + quotedText(options.tracePath) + " failed";
        exitCode = afterWrite(exitCode, closeOutputFile(trace), what.c_str());
    }
    if (screenDump.open()) {
        // The file is closed even when the write failed.
        const std::string what = "--screen-dump: writing " + quotedText(options.screenDumpPath) + " failed";
        exitCode = afterWrite(exitCode, writeScreenDump(screenDump.fd), what.c_str());
        exitCode = afterWrite(exitCode, closeOutputFile(screenDump), what.c_str());
    }
    if (caughtSignal == 0) {
        caughtSignal = stopSignal;
    }
    if (exitCode == 0 && caughtSignal != 0) {
        exitCode = 128 + caughtSignal;
    }
    return exitCode;
}
