#include "platform/linux/board_choice/sim_bench_setup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/bench_program.h"
#include "platform/linux/options/breadboard_wiring.h"
#include "platform/linux/options/host_options.h"
#include "platform/linux/output_files/waveform_file.h"
#include "platform/linux/run_end/run_end.h"
#include "sim/gtkwave_save.h"
#include "sim/input_script.h"
#include "sim/loopback_cable.h"
#include "sim/sim_board.h"
#include "sim/vcd_writer.h"
#include "text/escaped.h"

namespace {

struct Waveform {
    SimBoard* board = nullptr;
    std::string path;
    WaveformFile file{"--vcd", writeGtkwaveSave};
    std::unique_ptr<VcdWriter> writer;
    std::uint64_t maxBytes = 0;
    bool failureSaid = false;
};

Waveform waveform;

// A waveform with a hole in it is no record of the run: the first failed
// write ends the run, said once with its reason.
void endRunOnWaveformFailure(int error)
{
    static char why[400];
    std::snprintf(why, sizeof why, "--vcd: writing %s failed: %s", quotedText(waveform.path).c_str(),
                  std::strerror(error));
    waveform.failureSaid = true;
    throw RunEnded{1, why};
}

// The disk is not filled by a run nobody bounded: the waveform ends whole
// at its limit, and so does the run.
void endRunOnWaveformFull()
{
    static char why[400];
    std::snprintf(why, sizeof why,
                  "--vcd: %s reached its limit of %llu bytes (--vcd-max) at %llu ns of virtual time; the run "
                  "ends here, the waveform whole up to there",
                  quotedText(waveform.path).c_str(), static_cast<unsigned long long>(waveform.maxBytes),
                  static_cast<unsigned long long>(waveform.writer->lastTimeNs()));
    throw RunEnded{1, why};
}

int refuse(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", benchProgram.name, message.c_str());
    return 2;
}

// A group of input lines and the option that drives it.
struct LineGroup {
    SimBoard::Inputs inputs;
    int firstPin;
    int lines;
    const BreadboardLines& given;
    const char* option;
    ScriptValues values;
};

// The source a group's option gives it: a byte, a ramp, a script, or
// nullptr for none. 0, or the exit status once the script's error is said,
// with the program and the option first and the file and line as compilers
// put them.
int lineSource(const LineGroup& group, std::shared_ptr<InputSource>& source)
{
    const BreadboardLines& lines = group.given;
    if (lines.byte) {
        source = std::make_shared<FixedInput>(*lines.byte);
    } else if (lines.ramp) {
        source = std::make_shared<RampInput>();
    } else if (!lines.script.empty()) {
        ParsedScript script = loadInputScript(lines.script, group.values);
        if (!script.error.empty()) {
            return refuse(std::string(group.option) + ": " + script.error);
        }
        source = std::make_shared<ScriptedInput>(std::move(script.steps));
    }
    return 0;
}

// The wires into one group of lines, as its source; nullptr for none.
std::shared_ptr<InputSource> wiresInto(const std::vector<GivenWire>& wires, int first, int count)
{
    std::vector<Wire> into;
    for (const GivenWire& given : wires) {
        if (given.wire.to >= first && given.wire.to < first + count) {
            into.push_back(given.wire);
        }
    }
    return into.empty() ? nullptr : std::make_shared<WiredInput>(std::move(into), first);
}

// Opened, not yet emptied: a run refused before its first port access or
// wait leaves both files as they were (startSimBench empties them).
int openWaveform(const std::string& path, std::uint64_t maxBytes, SimBoard& board)
{
    if (!waveform.file.open(path)) {
        return 2;
    }
    waveform.board = &board;
    waveform.path = path;
    waveform.maxBytes = maxBytes;
    return 0;
}

}  // namespace

bool simBenchDrivesPortA(const HostOptions& options)
{
    const std::vector<GivenWire> wires = givenWires(options);
    return options.portA.given() || std::any_of(wires.begin(), wires.end(), [](const GivenWire& given) {
               return given.wire.to >= boardLines::portAShift && given.wire.to < boardLines::portAShift + 8;
           });
}

int armSimBench(const HostOptions& options, SimBoard& board)
{
    if (options.vcdPath == "-" && (options.console != ConsoleChoice::none || options.tracePath == "-")) {
        return refuse("--vcd -: standard output would carry the console's bytes or the trace too; add --console "
                      "none and give the trace a file");
    }
    const LineGroup groups[] = {
        {SimBoard::Inputs::portA, boardLines::portAShift, 8, options.portA, "--port-a", scriptBytes},
        {SimBoard::Inputs::portB, boardLines::portBShift, 8, options.portB, "--port-b", scriptBytes},
        {SimBoard::Inputs::portC, boardLines::portCShift, 8, options.portC, "--port-c", scriptBytes},
        {SimBoard::Inputs::digitalInputs, boardLines::digitalInShift, 8, options.dioIn, "--dio-in", scriptBytes},
        {SimBoard::Inputs::gate0, boardLines::counterGateShift, 1, options.gate[0], "--gate 0", scriptLevels},
        {SimBoard::Inputs::gate1, boardLines::counterGateShift + 1, 1, options.gate[1], "--gate 1", scriptLevels},
        {SimBoard::Inputs::gate2, boardLines::counterGateShift + 2, 1, options.gate[2], "--gate 2", scriptLevels},
    };
    // Every script read before the board is touched: a bad one refuses the
    // run as it was.
    const std::vector<GivenWire> wires = givenWires(options);
    std::shared_ptr<InputSource> sources[std::size(groups)];
    for (std::size_t i = 0; i < std::size(groups); ++i) {
        if (const int status = lineSource(groups[i], sources[i]); status != 0) {
            return status;
        }
        if (sources[i] == nullptr) {
            sources[i] = wiresInto(wires, groups[i].firstPin, groups[i].lines);
        }
    }

    // The board's time advances a bus cycle at a time: a finer end would be
    // passed, with edges after it in the waveform.
    if (options.untilNs && *options.untilNs % board.busCycleNs() != 0) {
        const std::uint64_t step = board.busCycleNs();
        const std::uint64_t below = *options.untilNs / step * step;
        return refuse("--until: " + std::to_string(*options.untilNs) + " ns is finer than the simulated board's step, its "
                      + std::to_string(step) + " ns bus cycle; give " + std::to_string(below) + " ns or "
                      + std::to_string(below + step) + " ns");
    }
    board.setCounterClock(options.counterClockHz.value_or(SimBoard::defaultCounterClockHz));
    for (int channel = 0; channel < 3; ++channel) {
        if (options.channelClockHz[channel]) {
            board.setChannelClock(channel, *options.channelClockHz[channel]);
        }
    }
    for (std::size_t i = 0; i < std::size(groups); ++i) {
        if (sources[i] != nullptr) {
            board.driveInputs(groups[i].inputs, sources[i]);
        }
    }
    for (const GivenWire& given : wires) {
        if (given.wire.to >= boardLines::clockPinShift) {
            board.wireCounterClock(given.wire.to - boardLines::clockPinShift, given.wire.from);
        }
    }
    for (const FlakyPinOption& flaky : options.flaky) {
        board.makeFlaky(flaky.pin, flaky.oneIn, flaky.seed);
    }
    if (!options.vcdPath.empty()) {
        return openWaveform(options.vcdPath, options.vcdMaxBytes.value_or(defaultVcdMaxBytes), board);
    }
    return 0;
}

void startSimBench()
{
    if (waveform.board == nullptr) {
        return;
    }
    if (const int error = waveform.file.begin(); error != 0) {
        static char why[400];
        std::snprintf(why, sizeof why, "--vcd: writing %s failed: %s", quotedText(waveform.file.failedPath()).c_str(),
                      std::strerror(error));
        waveform.failureSaid = true;
        throw RunEnded{1, why};
    }
    waveform.writer = std::make_unique<VcdWriter>(waveform.file.stream(), benchProgram.name);
    waveform.writer->setWriteFailed(endRunOnWaveformFailure);
    waveform.writer->setSizeLimit(waveform.maxBytes, endRunOnWaveformFull);
    waveform.board->setObserver(waveform.writer.get());
}

void abandonSimBench()
{
    waveform.file.abandon();
}

int finishSimBench(int exitCode)
{
    if (waveform.writer == nullptr) {
        return exitCode;
    }
    // Past the run: a failure now is said below, not thrown.
    waveform.writer->setWriteFailed(nullptr);
    SimBoard& board = *waveform.board;
    board.observeUntilNow();
    board.setObserver(nullptr);
    const bool written = waveform.writer->finish(board.nowNs());
    int error = waveform.writer->error();
    if (const int closeError = waveform.file.close(); closeError != 0 && error == 0) {
        error = closeError;
    }
    const std::uint64_t endNs = waveform.writer->lastTimeNs();
    const std::uint64_t usedLines = waveform.writer->changedLines();
    waveform.writer.reset();
    const int failed = exitCode == 0 ? 1 : exitCode;
    if (!written || error != 0) {
        if (!waveform.failureSaid) {
            std::fprintf(stderr, "%s: --vcd: writing %s failed: %s\n", benchProgram.name,
                         quotedText(waveform.path).c_str(), std::strerror(error != 0 ? error : EIO));
        }
        return failed;
    }
    return waveform.file.rewriteSave(endNs, usedLines) ? exitCode : failed;
}
