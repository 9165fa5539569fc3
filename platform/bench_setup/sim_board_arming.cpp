#include "platform/bench_setup/sim_board_arming.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bench_setup/breadboard_wiring.h"
#include "platform/bench_setup/host_options.h"
#include "sim/board_lines.h"
#include "sim/input_script.h"
#include "sim/sim_board.h"

namespace {

// A group of input lines and the option that drives it.
struct LineGroup {
    SimBoard::Inputs inputs;
    int firstPin;
    int lines;
    const BreadboardLines& given;
    std::string option;
    ScriptValues values;
};

// The source a group's option gives it: a byte, a ramp, a script, or
// nullptr for none. Empty, or the script's error with the option first and
// the file and line as compilers put them.
std::string lineSource(const LineGroup& group, std::shared_ptr<InputSource>& source)
{
    const BreadboardLines& lines = group.given;
    if (lines.byte) {
        source = std::make_shared<FixedInput>(*lines.byte);
    } else if (lines.ramp) {
        source = std::make_shared<RampInput>();
    } else if (!lines.script.empty()) {
        ParsedScript script = loadInputScript(lines.script, group.values);
        if (!script.error.empty()) {
            return group.option + ": " + script.error;
        }
        source = std::make_shared<ScriptedInput>(std::move(script.steps));
    }
    return "";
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

}  // namespace

bool optionsDrivePortA(const HostOptions& options)
{
    const std::vector<GivenWire> wires = givenWires(options);
    return options.portA.given() || std::any_of(wires.begin(), wires.end(), [](const GivenWire& given) {
               return given.wire.to >= boardLines::portAShift && given.wire.to < boardLines::portAShift + 8;
           });
}

std::string armSimBoard(const HostOptions& options, SimBoard& board)
{
    const OptionSpelling spelling = options.spelling;
    const LineGroup groups[] = {
        {SimBoard::Inputs::portA, boardLines::portAShift, 8, options.portA, optionSpelled(spelling, "port-a"),
         scriptBytes},
        {SimBoard::Inputs::portB, boardLines::portBShift, 8, options.portB, optionSpelled(spelling, "port-b"),
         scriptBytes},
        {SimBoard::Inputs::portC, boardLines::portCShift, 8, options.portC, optionSpelled(spelling, "port-c"),
         scriptBytes},
        {SimBoard::Inputs::digitalInputs, boardLines::digitalInShift, 8, options.dioIn,
         optionSpelled(spelling, "dio-in"), scriptBytes},
        {SimBoard::Inputs::gate0, boardLines::counterGateShift, 1, options.gate[0],
         optionSpelled(spelling, "gate", "0"), scriptLevels},
        {SimBoard::Inputs::gate1, boardLines::counterGateShift + 1, 1, options.gate[1],
         optionSpelled(spelling, "gate", "1"), scriptLevels},
        {SimBoard::Inputs::gate2, boardLines::counterGateShift + 2, 1, options.gate[2],
         optionSpelled(spelling, "gate", "2"), scriptLevels},
    };
    const std::vector<GivenWire> wires = givenWires(options);
    std::shared_ptr<InputSource> sources[std::size(groups)];
    for (std::size_t i = 0; i < std::size(groups); ++i) {
        if (std::string error = lineSource(groups[i], sources[i]); !error.empty()) {
            return error;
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
        // No time above the largest count to offer.
        const std::string above = below <= UINT64_MAX - step ? " ns or " + std::to_string(below + step) : "";
        return optionSpelled(spelling, "until") + ": " + std::to_string(*options.untilNs)
               + " ns is finer than the simulated board's step, its " + std::to_string(step)
               + " ns bus cycle; give " + std::to_string(below) + above + " ns";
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
    return "";
}
