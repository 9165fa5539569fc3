#include "platform/linux/board_choice/sim_bench_setup.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/bench_program.h"
#include "platform/linux/options/host_options.h"
#include "platform/linux/output_files/output_file.h"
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
    OutputFile dump;
    OutputFile save;
    std::FILE* file = nullptr;
    std::unique_ptr<VcdWriter> writer;
    std::uint64_t maxBytes = 0;
    bool failureSaid = false;
    // The GTKWave save file beside it, if any, and the dump it names.
    std::string savePath;
    std::string dumpPath;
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

bool hasCable(const HostOptions& options, LoopbackCable cable)
{
    return std::find(options.cables.begin(), options.cables.end(), cable) != options.cables.end();
}

bool wiredInto(const HostOptions& options, int first, int count)
{
    return std::any_of(options.wires.begin(), options.wires.end(),
                       [&](const Wire& wire) { return wire.to >= first && wire.to < first + count; });
}

int refuse(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", benchProgram.name, message.c_str());
    return 2;
}

// A byte, a ramp, a script or nothing (nullptr) for a group of input lines.
int lineSource(const char* option, const std::optional<std::uint8_t>& byte, bool ramp, const std::string& scriptPath,
               std::shared_ptr<InputSource>& source, bool levels = false)
{
    if (byte) {
        source = std::make_shared<FixedInput>(*byte);
    } else if (ramp) {
        source = std::make_shared<RampInput>();
    } else if (!scriptPath.empty()) {
        ParsedScript script = loadInputScript(scriptPath);
        if (!script.error.empty()) {
            // A bad line as compilers put it, for editors to jump to; a
            // file that cannot be read names the option too.
            if (script.unreadable) {
                std::fprintf(stderr, "%s: %s: %s\n", benchProgram.name, option, script.error.c_str());
            } else {
                std::fprintf(stderr, "%s\n", script.error.c_str());
            }
            return 2;
        }
        for (const ScriptStep& step : script.steps) {
            if (levels && step.value > 1) {
                return refuse(std::string(option) + ": " + escapedText(scriptPath) + ": a GATE level is 0 or 1, not "
                              + std::to_string(step.value) + " (at " + std::to_string(step.timeNs) + " ns)");
            }
        }
        source = std::make_shared<ScriptedInput>(std::move(script.steps));
    }
    return 0;
}

// A wire as the command line gave it, for the refusals' lines.
struct GivenWire {
    Wire wire;
    std::string origin;
};

std::string wireOrigin(const Wire& wire)
{
    return std::string("--wire ") + boardLines::pinName(wire.from) + ":" + boardLines::pinName(wire.to);
}

std::vector<GivenWire> givenWires(const HostOptions& options)
{
    std::vector<GivenWire> wires;
    for (const LoopbackCable cable : options.cables) {
        for (const Wire& wire : cableWires(cable)) {
            wires.push_back({wire, std::string("--cable ") + loopbackCableName(cable)});
        }
    }
    for (const Wire& wire : options.wires) {
        wires.push_back({wire, wireOrigin(wire)});
    }
    return wires;
}

// The counter a wire's far end belongs to, when it is a GATE or a CLK.
int counterReached(int pin)
{
    if (pin >= boardLines::counterGateShift && pin < boardLines::clockPinShift) {
        return pin - boardLines::counterGateShift;
    }
    return pin >= boardLines::clockPinShift ? pin - boardLines::clockPinShift : -1;
}

// Wires from one counter's OUT to another's GATE or CLK must not come back:
// with no time for an edge to settle, the board would not know which came
// first. Such a loop is refused; its wires are named.
std::string counterLoop(const std::vector<GivenWire>& wires)
{
    const auto outOf = [](int pin) {
        return pin >= boardLines::counterOutShift && pin < boardLines::counterGateShift
                   ? pin - boardLines::counterOutShift
                   : -1;
    };
    std::vector<const GivenWire*> links;
    for (const GivenWire& given : wires) {
        if (outOf(given.wire.from) >= 0 && counterReached(given.wire.to) >= 0) {
            links.push_back(&given);
        }
    }
    // At most three counters: follow every path of up to three links.
    std::vector<const GivenWire*> path;
    std::string found;
    const auto follow = [&](auto& self, int start, int at) -> void {
        for (const GivenWire* link : links) {
            if (!found.empty() || outOf(link->wire.from) != at || path.size() >= 3) {
                continue;
            }
            path.push_back(link);
            if (counterReached(link->wire.to) == start) {
                for (const GivenWire* each : path) {
                    found += (found.empty() ? "" : " and ") + each->origin;
                }
            } else {
                self(self, start, counterReached(link->wire.to));
            }
            path.pop_back();
        }
    };
    for (int channel = 0; channel < 3 && found.empty(); ++channel) {
        follow(follow, channel, channel);
    }
    return found;
}

// Which option drives each receiving pin; a pin takes one driver.
int checkDrivers(const HostOptions& options, const std::vector<GivenWire>& wires)
{
    std::string drivenBy[boardLines::pinCount];
    const auto group = [&](int first, int count, const char* option) {
        for (int pin = first; pin < first + count; ++pin) {
            drivenBy[pin] = option;
        }
    };
    if (options.portA || options.portARamp || !options.portAScript.empty()) {
        group(boardLines::portAShift, 8, "--port-a");
    }
    if (options.portB.given()) {
        group(boardLines::portBShift, 8, "--port-b");
    }
    if (options.portC.given()) {
        group(boardLines::portCShift, 8, "--port-c");
    }
    if (options.dioIn || !options.dioInScript.empty()) {
        group(boardLines::digitalInShift, 8, "--dio-in");
    }
    const char* const gateOptions[] = {"--gate 0", "--gate 1", "--gate 2"};
    for (int channel = 0; channel < 3; ++channel) {
        if (options.gate[channel].given()) {
            group(boardLines::counterGateShift + channel, 1, gateOptions[channel]);
        }
    }
    for (const GivenWire& given : wires) {
        std::string& other = drivenBy[given.wire.to];
        if (!other.empty()) {
            return refuse(given.origin + ": " + boardLines::pinName(given.wire.to) + " is driven by " + other
                          + " already; an input takes one driver");
        }
        other = given.origin;
    }
    if (const std::string loop = counterLoop(wires); !loop.empty()) {
        return refuse(loop + ": the wires loop through the counters, which the simulated board does not run (an "
                      "edge would reach its own counter in no time)");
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
    if (!prepareOutputFile("--vcd", path, waveform.dump)) {
        return 2;
    }
    // The GTKWave save file goes only beside a regular file named as such:
    // never into /dev beside a device or a link such as /dev/stdout, nor
    // anywhere for standard output.
    struct stat status {};
    if (!waveform.dump.standardOutput() && lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        const std::string savePath = path + ".gtkw";
        if (!prepareOutputFile("--vcd", savePath, waveform.save)) {
            abandonOutputFile(waveform.dump);
            return 2;
        }
        // GTKWave opens the dump named in the save file, so name it whole.
        char* whole = realpath(path.c_str(), nullptr);
        waveform.dumpPath = whole != nullptr ? whole : path;
        std::free(whole);
        waveform.savePath = savePath;
    }
    waveform.board = &board;
    waveform.path = path;
    waveform.maxBytes = maxBytes;
    return 0;
}

// The save file again, now that the run's length is known: GTKWave opens
// zoomed to the whole run. False, said, if that failed.
bool rewriteSaveFile(std::uint64_t endNs)
{
    if (waveform.savePath.empty()) {
        return true;
    }
    errno = 0;
    std::FILE* save = std::fopen(waveform.savePath.c_str(), "wb");
    const bool written = save != nullptr && writeGtkwaveSave(save, waveform.dumpPath, endNs) && std::fflush(save) == 0;
    if (save == nullptr || (std::fclose(save) != 0) | !written) {
        std::fprintf(stderr, "%s: --vcd: writing %s failed: %s\n", benchProgram.name,
                     quotedText(waveform.savePath).c_str(), std::strerror(errno != 0 ? errno : EIO));
        return false;
    }
    return true;
}

}  // namespace

bool simBenchDrivesPortA(const HostOptions& options)
{
    return options.portA || options.portARamp || !options.portAScript.empty()
           || hasCable(options, LoopbackCable::bToA) || wiredInto(options, boardLines::portAShift, 8);
}

int armSimBench(const HostOptions& options, SimBoard& board)
{
    if (options.vcdPath == "-" && (options.console != ConsoleChoice::none || options.tracePath == "-")) {
        return refuse("--vcd -: standard output would carry the console's bytes or the trace too; add --console "
                      "none and give the trace a file");
    }
    const std::vector<GivenWire> wires = givenWires(options);
    if (const int status = checkDrivers(options, wires); status != 0) {
        return status;
    }

    struct Group {
        SimBoard::Inputs inputs;
        int firstPin;
        int lines;
        std::shared_ptr<InputSource> source;
    };
    Group groups[] = {
        {SimBoard::Inputs::portA, boardLines::portAShift, 8, nullptr},
        {SimBoard::Inputs::portB, boardLines::portBShift, 8, nullptr},
        {SimBoard::Inputs::portC, boardLines::portCShift, 8, nullptr},
        {SimBoard::Inputs::digitalInputs, boardLines::digitalInShift, 8, nullptr},
        {SimBoard::Inputs::gate0, boardLines::counterGateShift, 1, nullptr},
        {SimBoard::Inputs::gate1, boardLines::counterGateShift + 1, 1, nullptr},
        {SimBoard::Inputs::gate2, boardLines::counterGateShift + 2, 1, nullptr},
    };
    int status = lineSource("--port-a", options.portA, options.portARamp, options.portAScript, groups[0].source);
    status = status != 0 ? status
                         : lineSource("--port-b", options.portB.byte, options.portB.ramp, options.portB.script,
                                      groups[1].source);
    status = status != 0 ? status
                         : lineSource("--port-c", options.portC.byte, options.portC.ramp, options.portC.script,
                                      groups[2].source);
    status = status != 0 ? status : lineSource("--dio-in", options.dioIn, false, options.dioInScript, groups[3].source);
    const char* const gateOptions[] = {"--gate 0", "--gate 1", "--gate 2"};
    for (int channel = 0; channel < 3 && status == 0; ++channel) {
        const BreadboardLines& gate = options.gate[channel];
        status = lineSource(gateOptions[channel], gate.byte, false, gate.script, groups[4 + channel].source, true);
    }
    if (status != 0) {
        return status;
    }
    for (Group& group : groups) {
        if (group.source == nullptr) {
            group.source = wiresInto(wires, group.firstPin, group.lines);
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
    for (const Group& group : groups) {
        if (group.source != nullptr) {
            board.driveInputs(group.inputs, group.source);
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
        return openWaveform(options.vcdPath, options.vcdMaxBytes, board);
    }
    return 0;
}

void startSimBench()
{
    if (waveform.board == nullptr) {
        return;
    }
    static char why[400];
    const auto fail = [](const std::string& file, int error) {
        std::snprintf(why, sizeof why, "--vcd: writing %s failed: %s", quotedText(file).c_str(), std::strerror(error));
        waveform.failureSaid = true;
        throw RunEnded{1, why};
    };
    if (waveform.save.open()) {
        // Its zoom waits for the run's end; till then GTKWave's own.
        std::FILE* save = nullptr;
        if (const int error = startOutputFile(waveform.save); error != 0) {
            fail(waveform.savePath, error);
        }
        errno = 0;
        save = fdopen(waveform.save.fd, "wb");
        if (save == nullptr) {
            fail(waveform.savePath, errno);
        }
        waveform.save.fd = -1;
        const bool written = writeGtkwaveSave(save, waveform.dumpPath, 0) && std::fflush(save) == 0;
        if ((std::fclose(save) != 0) | !written) {
            fail(waveform.savePath, errno != 0 ? errno : EIO);
        }
    }
    // Standard output gets a descriptor of its own, so closing the
    // waveform leaves standard output to the rest of the run.
    if (const int error = startOutputFile(waveform.dump); error != 0) {
        fail(waveform.path, error);
    }
    const int fd = waveform.dump.standardOutput() ? dup(STDOUT_FILENO) : waveform.dump.fd;
    waveform.file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (waveform.file == nullptr) {
        const int error = errno;
        if (fd >= 0 && fd != waveform.dump.fd) {
            close(fd);
        }
        fail(waveform.path, error);
    }
    waveform.dump.fd = -1;
    waveform.writer = std::make_unique<VcdWriter>(waveform.file, benchProgram.name);
    waveform.writer->setWriteFailed(endRunOnWaveformFailure);
    waveform.writer->setSizeLimit(waveform.maxBytes, endRunOnWaveformFull);
    waveform.board->setObserver(waveform.writer.get());
}

void abandonSimBench()
{
    abandonOutputFile(waveform.dump);
    abandonOutputFile(waveform.save);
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
    if (std::fclose(waveform.file) != 0 && error == 0) {
        error = errno;
    }
    const std::uint64_t endNs = waveform.writer->lastTimeNs();
    waveform.writer.reset();
    waveform.file = nullptr;
    if (!written || error != 0) {
        if (!waveform.failureSaid) {
            std::fprintf(stderr, "%s: --vcd: writing %s failed: %s\n", benchProgram.name,
                         quotedText(waveform.path).c_str(), std::strerror(error != 0 ? error : EIO));
        }
        return exitCode == 0 ? 1 : exitCode;
    }
    return rewriteSaveFile(endNs) ? exitCode : (exitCode == 0 ? 1 : exitCode);
}
