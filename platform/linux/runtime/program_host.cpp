#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/text_console.h"
#include "platform/bench_program.h"
#include "platform/board_offset.h"
#include "platform/console_stream.h"
#include "platform/key_line_stream.h"
#include "platform/linux/board_choice/direct_ports.h"
#include "platform/linux/board_choice/host_bus.h"
#include "platform/linux/board_choice/live_board.h"
#include "platform/linux/board_choice/sim_bench_setup.h"
#include "platform/linux/live_view/live_terminal.h"
#include "platform/linux/live_view/screen_text.h"
#include "platform/linux/live_view/signal_catch.h"
#include "platform/linux/live_view/terminal_capability.h"
#include "platform/linux/live_view/terminal_display.h"
#include "platform/linux/live_view/terminal_guard.h"
#include "platform/bench_setup/host_options.h"
#include "platform/bench_setup/sim_board_arming.h"
#include "platform/linux/output_files/checked_write.h"
#include "platform/linux/output_files/file_clash.h"
#include "platform/linux/output_files/output_file.h"
#include "platform/linux/output_files/trace_writer.h"
#include "platform/linux/panel/board_panel.h"
#include "platform/linux/panel/panel_guard.h"
#include "platform/linux/run_end/run_end.h"
#include "platform/linux/runtime/c_standard_output.h"
#include "platform/linux/runtime/linux_console_host.h"
#include "platform/linux/runtime/program_clock.h"
#include "platform/runtime.h"
#include "platform/signal_status.h"
#include "sim/sim_board.h"
#include "sim/unmodelled.h"
#include "text/escaped.h"

// The Linux host's start-up for any bench program, in four phases: refuse
// what cannot run, before any file is emptied; arm the board, the files,
// the console, the keys and the clock; run the program's entry with its
// own arguments; finish, the terminal and every file put right.

extern char** environ;

namespace {

// One run, from the command line to its exit status.
struct Run {
    HostOptions options;
    std::vector<char*> arguments;  // the program's own, its name first
    bool terminal = false;         // standard output is a terminal
    bool liveScreen = false;       // the console drawn live on it
    bool onScreen = false;         // the console draws into the screen's cells
    bool cellsOnPage = false;      // ... for the panel's page only, not the terminal
    OutputFile trace;
    OutputFile screenDump;
    SimBoard board;
    std::unique_ptr<TraceWriter> traceWriter;
    TerminalDisplay display;
    LiveTerminalSetup live;
    // Set by the run.
    bool started = false;  // its files emptied and begun: startRunFiles
    int exitCode = 0;
    bool finished = false;  // by itself or after its passes
    const char* why = nullptr;
    int caughtSignal = 0;
};

RunCut runCut = nullptr;

void onStopSignal(int signal)
{
    const int savedErrno = errno;
    const bool again = stopSignal != 0;
    if (!again) {
        stopSignal = signal;
    }
    stopWaitingWrite();
    stopSignalCame(signal, again);
    errno = savedErrno;
}

// SIGPIPE too: the reader of standard output gone, the run still ends in
// order, the trace and the waveform written whole, with status 141.
void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            repeatStopSignal(signal);
        }
        catchUnlessIgnored(signal, action);
    }
}

// What the simulated board cannot go on with, typed or in a script, is a
// refusal, not a crash: the run ends with exit status 1, the terminal and
// the files put right, and this line said last.
char unmodelledWhat[200];
// The same line at the prompt, where only the command ends.
char unmodelledTyped[200];

[[noreturn]] void endRunOnUnmodelled(const char* what)
{
    std::snprintf(unmodelledWhat, sizeof unmodelledWhat, "%s; the run ends here", what);
    std::snprintf(unmodelledTyped, sizeof unmodelledTyped, "%s; not done", what);
    throw RunEnded{1, unmodelledWhat};
}

// Character then attribute, as the cells lie in a PC's text buffer.
using ScreenDump = unsigned char[screenCells * 2];
void fillScreenDump(ScreenDump& bytes)
{
    const std::uint16_t* cells = hostScreenCells();
    for (int i = 0; i < screenCells; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(cells[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(cells[i] >> 8);
    }
}

int writeScreenDump(int fd)
{
    ScreenDump bytes;
    fillScreenDump(bytes);
    return writeAll(fd, bytes, sizeof bytes);
}

std::string programUsage()
{
    return hostUsage(benchProgram.name, benchProgram.countsPasses, benchProgram.arguments, benchProgram.argumentsHelp);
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

// The files the run reads or writes, none to be written over another.
std::vector<RunFile> runFiles(const Run& run, const ProgramInputs& inputs)
{
    const HostOptions& options = run.options;
    std::vector<RunFile> files;
    for (int i = 0; i < inputs.count; ++i) {
        files.push_back({inputs.files[i].what, inputs.files[i].path});
    }
    const std::pair<const char*, const BreadboardLines*> scripts[] = {
        {"--port-a", &options.portA}, {"--port-b", &options.portB},   {"--port-c", &options.portC},
        {"--dio-in", &options.dioIn}, {"--gate 0", &options.gate[0]}, {"--gate 1", &options.gate[1]},
        {"--gate 2", &options.gate[2]}};
    for (const auto& [option, lines] : scripts) {
        if (!lines->script.empty()) {
            files.push_back({option, lines->script});
        }
    }
    // Any file an argument of the program's names, declared or not: no
    // output may replace what the program may read.
    for (std::size_t i = 1; i + 1 < run.arguments.size(); ++i) {
        struct stat named {};
        if (stat(run.arguments[i], &named) == 0 && !S_ISDIR(named.st_mode)) {
            files.push_back({"the program's argument", run.arguments[i]});
        }
    }
    // Lines or keys read from a file.
    struct stat input {};
    if (fstat(STDIN_FILENO, &input) == 0 && S_ISREG(input.st_mode)) {
        files.push_back({"standard input", "", false, STDIN_FILENO});
    }
    // Standard output where the console's bytes go, and with them what the
    // program prints (board-shell's report): no output may go there too.
    if (options.console == ConsoleChoice::raw || (options.console == ConsoleChoice::automatic && !run.liveScreen)) {
        files.push_back({"standard output", "", true, STDOUT_FILENO});
    }
    for (const OutputFile* file : {&run.trace, &run.screenDump}) {
        if (file->open()) {
            files.push_back({file->option, file->path, true, file->fd});
        }
    }
    if (!options.vcdPath.empty()) {
        files.push_back({"--vcd", options.vcdPath, true});
        files.push_back({"--vcd's GTKWave file", options.vcdPath + ".gtkw", true});
    }
    return files;
}

// A refused run leaves the files as they were.
int abandonRun(Run& run, int status)
{
    stopPanel();
    abandonOutputFile(run.trace);
    abandonOutputFile(run.screenDump);
    abandonSimBench();
    return status;
}

Run* running = nullptr;

// Write(2) alone, for the end at once from a signal handler.
void writeAtOnce(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written > 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
        } else if (written == 0 || errno != EINTR) {
            return;
        }
    }
}

// A stop signal came again while the program is busy in its own code: the
// run ends here, from the handler, with async-signal-safe calls alone. The
// trace and the waveform get what they had gathered (whole lines, the
// changes up to the last one seen), the screen dump the cells as they
// stand; a run that had not begun its files leaves them as they were. The
// terminal is put back, one line says so, and the status is the signal's.
void endRunAtOnce(int signal)
{
    Run& run = *running;
    if (run.started) {
        if (run.traceWriter != nullptr && !run.traceWriter->writeOutAtOnce()) {
            return;
        }
        if (!writeOutSimBenchAtOnce()) {
            return;
        }
        if (run.screenDump.open()) {
            ScreenDump bytes;
            fillScreenDump(bytes);
            writeAtOnce(run.screenDump.fd, reinterpret_cast<const char*>(bytes), sizeof bytes);
        }
    } else {
        abandonOutputFile(run.trace);
        abandonOutputFile(run.screenDump);
        abandonSimBench();
    }
    restoreTerminal();
    const char* const abbreviation = sigabbrev_np(signal);
    for (const char* part : {benchProgram.name, ": stopped by SIG", abbreviation != nullptr ? abbreviation : "?",
                             " in the program's own code, which reached no port access, wait or write; the run ends "
                             "at once\n"}) {
        writeAtOnce(STDERR_FILENO, part, std::strlen(part));
    }
    _exit(signalExitStatus(signal));
}

// The files the run writes are emptied and begun at its first port access
// or wait (HostBus::setFirstUse), not before: a program that refuses its
// own arguments does so before either, so however it was written, its
// refusal touches no file. Throws RunEnded when a file cannot be emptied.
void startRunFiles()
{
    Run& run = *running;
    run.started = true;
    for (OutputFile* file : {&run.trace, &run.screenDump}) {
        if (const int error = startOutputFile(*file); error != 0) {
            static char why[400];
            std::snprintf(why, sizeof why, "%s: cannot empty %s: %s", file->option, quotedText(file->path).c_str(),
                          std::strerror(error));
            throw RunEnded{1, why};
        }
    }
    startSimBench();
}

// The panel's address must be one, and the live screen would cover the
// line that gives its URL: with --panel the console goes to the page,
// unless the program talks in lines on the terminal.
std::optional<int> refusePanel(Run& run)
{
    const char* const name = benchProgram.name;
    const HostOptions& options = run.options;
    if (const std::string problem = addressProblem(options.panelAddress); !problem.empty()) {
        std::fprintf(stderr, "%s: --panel: %s\n", name, problem.c_str());
        return 2;
    }
    if (options.console == ConsoleChoice::screen && run.liveScreen) {
        std::fprintf(stderr,
                     "%s: --panel: the live screen would hide the panel's address on this terminal; leave out "
                     "--console screen and the page shows the screen\n",
                     name);
        return 2;
    }
    if (options.console == ConsoleChoice::automatic && !benchProgram.terminalLines) {
        run.liveScreen = false;
        run.onScreen = true;
        run.cellsOnPage = true;
    }
    return std::nullopt;
}

void serviceViews()
{
    serviceLiveTerminal();
    servicePanel();
}

// Everything that can refuse the run from the command line alone, before
// any file is emptied: the exit status when the run does not happen
// (refused, or --help answered).
std::optional<int> refuse(int argc, char** argv, Run& run)
{
    const char* const name = benchProgram.name;
    const ParsedOptions parsed = parseHostOptions(argc, argv, benchProgram.countsPasses);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", name, parsed.error.c_str(), name);
        return 2;
    }
    run.options = parsed.options;
    const HostOptions& options = run.options;
    if (options.help) {
        const std::string usage = programUsage();
        return afterWrite(0, writeAll(STDOUT_FILENO, usage.data(), usage.size()), "standard output");
    }

    // The program's own arguments, checked before any file is opened to
    // write: a refused script leaves every file as it was.
    run.arguments = programArguments(argc, argv, parsed.programArguments);
    ProgramInputs inputs;
    if (benchProgram.checkArguments != nullptr) {
        const int status =
            benchProgram.checkArguments(static_cast<int>(run.arguments.size() - 1), run.arguments.data(), inputs);
        if (status != 0) {
            return status;
        }
    }

    run.terminal = isatty(STDOUT_FILENO) != 0;
    // A program that talks in lines keeps the terminal as it is; a terminal
    // without cursor moves gets the console's text; with --panel the page has
    // the screen.
    run.liveScreen = run.terminal && !benchProgram.terminalLines
                     && (options.console != ConsoleChoice::automatic
                         || (!options.panelPort && terminalShowsScreen(name)));
    run.onScreen = options.console == ConsoleChoice::screen
                   || (options.console == ConsoleChoice::automatic && run.liveScreen);
    if (options.panelPort) {
        if (const std::optional<int> status = refusePanel(run)) {
            return status;
        }
    }

    if (!options.screenDumpPath.empty() && !run.onScreen) {
        std::fprintf(stderr,
                     "%s: --screen-dump: the console is not drawing on the screen (%s), so the dump would be "
                     "blank; add --console screen\n",
                     name,
                     options.console == ConsoleChoice::automatic ? "standard output is not a terminal it draws on"
                                                                 : "--console raw or none");
        return 2;
    }
    if (options.traceTime && options.tracePath.empty()) {
        std::fprintf(stderr, "%s: --trace-time: there is no --trace to add the times to\n", name);
        return 2;
    }
    if (!options.tracePath.empty() && !prepareOutputFile("--trace", options.tracePath, run.trace)) {
        return abandonRun(run, 2);
    }
    if (!options.screenDumpPath.empty()
        && !prepareOutputFile("--screen-dump", options.screenDumpPath, run.screenDump)) {
        return abandonRun(run, 2);
    }
    if (const std::string clash = fileClash(runFiles(run, inputs)); !clash.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, clash.c_str());
        return abandonRun(run, 2);
    }
    return std::nullopt;
}

// Console output as --console chose it: into the screen's cells (drawn
// live or not), straight to standard output, or nowhere.
void chooseConsole(const Run& run)
{
    switch (run.options.console) {
    case ConsoleChoice::automatic:
        setConsoleHostAnswers(run.onScreen, !run.onScreen);
        break;
    case ConsoleChoice::screen:
        setConsoleHostAnswers(true, false);
        break;
    case ConsoleChoice::raw:
        setConsoleHostAnswers(false, true);
        break;
    case ConsoleChoice::none:
        setConsoleHostAnswers(false, false);
        break;
    }
}

// The board, the files, the console, the keys and the clock made ready for
// the program. The exit status when the run is refused after all (a
// script, the ports, a file that cannot be emptied) or the terminal cannot
// be drawn on.
std::optional<int> arm(Run& run)
{
    const char* const name = benchProgram.name;
    const HostOptions& options = run.options;
    const bool simulated = options.board == BoardChoice::simulated;
    if (simulated) {
        if (const int status = armSimBench(options, run.board); status != 0) {
            return abandonRun(run, status);
        }
    }
    HostBus& bus = hostBus();
    useBoardBase(options.base);
    if (simulated) {
        // armSimBench set the lines and the clocks.
        bus.useSimulated(&run.board);
        setUnmodelledStop(endRunOnUnmodelled);
    } else {
        if (const int error = grantBoardPorts(); error != 0) {
            std::fprintf(stderr, "%s: %s\n", name, boardPortsRefusal(error).c_str());
            return abandonRun(run, 1);
        }
        bus.useDirect();
    }
    running = &run;
    bus.setFirstUse(startRunFiles);

    startProgramClock(simulated ? &run.board : nullptr);
    if (run.trace.open()) {
        run.traceWriter = std::make_unique<TraceWriter>(run.trace.fd, options.tracePath);
        bus.setTrace(run.traceWriter.get());
    }
    if (options.passes) {
        bus.setPassLimit(*options.passes);
    }
    if (options.untilNs) {
        bus.setTimeLimit(*options.untilNs);
    }
    bus.setTraceTime(options.traceTime);
    chooseConsole(run);
    if (options.panelPort) {
        PanelSetup panel;
        panel.programName = name;
        panel.address = options.panelAddress;
        panel.port = *options.panelPort;
        panel.board = simulated ? &run.board : nullptr;
        panel.cells = hostScreenCells();
        panel.base = options.base;
        panel.wiring = wiringInForce(options);
        if (!startPanel(panel)) {
            return abandonRun(run, 2);
        }
    }

    // Drawn live where someone watches; on the simulated board without
    // fixed lines, the keyboard drives port A.
    LiveTerminalSetup& live = run.live;
    live.programName = name;
    live.cells = hostScreenCells();
    if (run.terminal && run.onScreen && !run.cellsOnPage) {
        live.display = &run.display;
    }
    // A program's lines are typed on the keyboard: they are no port A's.
    live.keyboard = simulated && !optionsDrivePortA(options) && run.terminal && isatty(STDIN_FILENO) != 0
                    && (!benchProgram.terminalLines || live.display != nullptr);
    live.glyphs = localeGlyphs();

    if (!bindCStandardOutput()) {
        std::fprintf(stderr, "%s: cannot bind C's standard output to the console: %s\n", name, std::strerror(errno));
        return abandonRun(run, 1);
    }
    setEndAtOnce(endRunAtOnce);
    catchStopSignals();
    if ((live.display != nullptr || live.keyboard) && !startLiveBoard(live, simulated ? &run.board : nullptr)) {
        return abandonRun(run, 1);
    }
    if (options.panelPort) {
        bus.setService(serviceViews);
    }
    // A program that talks in lines has each line go out whole, so that a
    // stop signal tears none (a TAP harness reads them).
    setWholeLines(benchProgram.terminalLines);
    bindStandardOutput(live.display != nullptr);
    bindStandardInput(liveTerminalReadsKeys());
    return std::nullopt;
}

// Why the host ended the run before the program did, as the program is
// told it.
std::string cutReason(const Run& run, const RunEnded& ended)
{
    if (ended.exitCode > 128) {
        const char* const name = sigabbrev_np(ended.exitCode - 128);
        return std::string("stopped by SIG") + (name != nullptr ? name : "?");
    }
    if (ended.why != nullptr) {
        return ended.why;
    }
    if (run.options.untilNs && run.board.nowNs() >= *run.options.untilNs) {
        return limitReached(run.options, RunLimit::until);
    }
    return limitReached(run.options, RunLimit::passes);
}

// The program told why its run was cut short, its account in whole lines
// after whatever line it had begun; its status where the host's is 0.
void tellCut(Run& run, const std::string& why)
{
    try {
        // The streams took what ended the run as a failure of their own.
        std::cout.clear();
        std::cerr.clear();
        endConsoleLine();
        setProgramRunning(true);
        const int status = runCut(why.c_str());
        setProgramRunning(false);
        flushConsoleLine();
        run.exitCode = run.exitCode == 0 ? status : run.exitCode;
    } catch (const RunEnded& ended) {
        setProgramRunning(false);
        run.exitCode = run.exitCode == 0 ? ended.exitCode : run.exitCode;
        run.why = run.why != nullptr ? run.why : ended.why;
    }
}

// The program's entry, until it returns or the run is ended; then the
// terminal is put back.
void runProgram(Run& run)
{
    std::string cut;
    try {
        setProgramRunning(true);
        run.exitCode = enterBenchProgram(static_cast<int>(run.arguments.size() - 1), run.arguments.data(), environ);
        setProgramRunning(false);
        run.finished = true;
    } catch (const RunEnded& ended) {
        setProgramRunning(false);
        // Status 0 is the pass limit's: the run did what was asked.
        run.finished = ended.exitCode == 0;
        run.exitCode = ended.exitCode;
        run.why = ended.why;
        cut = cutReason(run, ended);
    }
    // What printf left in its buffer is the program's output too, shown
    // before the screen is shown the last time.
    try {
        flushCStandardOutput();
    } catch (const RunEnded& ended) {
        if (run.exitCode == 0) {
            run.finished = false;
            run.exitCode = ended.exitCode;
            run.why = ended.why;
        }
    }
    stopLiveBoard();
    stopPanel();
    // What is left to write goes out all the same; only another stop
    // signal cuts it short.
    run.caughtSignal = stopSignal;
    stopSignal = 0;
    // No account for a reader that has gone; and a reader gone while it
    // is given is the account's loss, not the files'.
    if (!cut.empty() && runCut != nullptr && run.exitCode != signalExitStatus(SIGPIPE)) {
        tellCut(run, cut);
        stopSignal = stopSignal == SIGPIPE ? 0 : stopSignal;
    }
}

// Why the run ended, the last screen, the waveform, the trace and the
// screen dump written out: the exit status, the worst of them.
int finish(Run& run)
{
    const HostOptions& options = run.options;
    int exitCode = run.exitCode;
    try {
        flushConsoleLine();
    } catch (const RunEnded& ended) {
        exitCode = afterFailure(exitCode, ended);
    }
    if (run.why != nullptr) {
        std::fprintf(stderr, "%s: %s\n", benchProgram.name, run.why);
    }
    // A program that ended by itself or after its passes leaves its last
    // screen in the shell's.
    if (run.finished && run.live.display != nullptr) {
        const std::string text = screenText(hostScreenCells(), run.live.glyphs);
        exitCode = afterWrite(exitCode, writeAll(STDOUT_FILENO, text.data(), text.size()), "standard output");
    }
    // A run that never reached the board nor waited and did not end well
    // was refused, or stopped before it began: every file is left as it
    // was. One that ended well has its files begun now, empty.
    const int signalBefore = run.caughtSignal != 0 ? run.caughtSignal : stopSignal;
    if (!run.started && (exitCode != 0 || signalBefore != 0)) {
        abandonRun(run, exitCode);
        return exitCode != 0 ? exitCode : signalExitStatus(signalBefore);
    }
    if (!run.started) {
        try {
            startRunFiles();
        } catch (const RunEnded& ended) {
            abandonRun(run, 1);
            return afterFailure(exitCode, ended);
        }
    }
    exitCode = finishSimBench(exitCode);

    if (run.traceWriter != nullptr) {
        if (const RunEnded ended = run.traceWriter->finish(); ended.exitCode != 0) {
            exitCode = afterFailure(exitCode, ended);
        }
        const std::string what = "--trace: writing " + quotedText(options.tracePath) + " failed";
        exitCode = afterWrite(exitCode, closeOutputFile(run.trace), what.c_str());
    }
    if (run.screenDump.open()) {
        // The file is closed even when the write failed.
        const std::string what = "--screen-dump: writing " + quotedText(options.screenDumpPath) + " failed";
        exitCode = afterWrite(exitCode, writeScreenDump(run.screenDump.fd), what.c_str());
        exitCode = afterWrite(exitCode, closeOutputFile(run.screenDump), what.c_str());
    }
    // A signal that came after the program's last look at it is no success
    // all the same.
    const int caughtSignal = run.caughtSignal != 0 ? run.caughtSignal : stopSignal;
    if (exitCode == 0 && caughtSignal != 0) {
        exitCode = signalExitStatus(caughtSignal);
    }
    return exitCode;
}

}  // namespace

void setRunCut(RunCut cut)
{
    runCut = cut;
}

const char* runTypedCommand(void (*command)(void* context), void* context)
{
    try {
        command(context);
        return nullptr;
    } catch (const RunEnded& ended) {
        // The streams took what stopped the command as a failure of their own.
        // A Ctrl-C that cut a write short ends the run: output was lost.
        if (ended.betweenSteps && stopSignal == SIGINT) {
            takeBackStopSignal();
            std::cout.clear();
            std::cerr.clear();
            // The terminal's ^C gets a line of its own.
            flushConsoleLine();
            std::fputc('\n', terminalOutput());
            std::fflush(terminalOutput());
            return "stopped by Ctrl-C";
        }
        if (ended.why == unmodelledWhat) {
            std::cout.clear();
            std::cerr.clear();
            return unmodelledTyped;
        }
        throw;
    }
}

int main(int argc, char** argv)
{
    // Before any file is opened, so none takes standard output's place.
    openStandardDescriptors();
    // Static: the board, the trace's 64 KiB buffer and the display's.
    static Run run;
    if (const std::optional<int> status = refuse(argc, argv, run)) {
        return *status;
    }
    if (const std::optional<int> status = arm(run)) {
        return *status;
    }
    runProgram(run);
    return finish(run);
}
