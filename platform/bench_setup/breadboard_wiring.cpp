#include "platform/bench_setup/breadboard_wiring.h"

#include "platform/bench_setup/option_spelling.h"
#include "sim/board_lines.h"

namespace {

std::string wireOrigin(OptionSpelling spelling, const Wire& wire)
{
    return optionSpelled(spelling, "wire",
                         std::string(boardLines::pinName(wire.from)) + ":" + boardLines::pinName(wire.to));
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

}  // namespace

std::vector<GivenWire> givenWires(const HostOptions& options)
{
    std::vector<GivenWire> wires;
    for (const LoopbackCable cable : options.cables) {
        for (const Wire& wire : cableWires(cable)) {
            wires.push_back({wire, optionSpelled(options.spelling, "cable", loopbackCableName(cable))});
        }
    }
    for (const Wire& wire : options.wires) {
        wires.push_back({wire, wireOrigin(options.spelling, wire)});
    }
    return wires;
}

std::string wiringRefusal(const HostOptions& options)
{
    // Which option drives each receiving pin; a pin takes one driver.
    std::string drivenBy[boardLines::pinCount];
    const OptionSpelling spelling = options.spelling;
    struct Group {
        const BreadboardLines& lines;
        int first;
        int count;
        std::string option;
    } const groups[] = {
        {options.portA, boardLines::portAShift, 8, optionSpelled(spelling, "port-a")},
        {options.portB, boardLines::portBShift, 8, optionSpelled(spelling, "port-b")},
        {options.portC, boardLines::portCShift, 8, optionSpelled(spelling, "port-c")},
        {options.dioIn, boardLines::digitalInShift, 8, optionSpelled(spelling, "dio-in")},
        {options.gate[0], boardLines::counterGateShift, 1, optionSpelled(spelling, "gate", "0")},
        {options.gate[1], boardLines::counterGateShift + 1, 1, optionSpelled(spelling, "gate", "1")},
        {options.gate[2], boardLines::counterGateShift + 2, 1, optionSpelled(spelling, "gate", "2")},
    };
    for (const Group& group : groups) {
        for (int pin = group.first; group.lines.given() && pin < group.first + group.count; ++pin) {
            drivenBy[pin] = group.option;
        }
    }
    const std::vector<GivenWire> wires = givenWires(options);
    for (const GivenWire& given : wires) {
        std::string& other = drivenBy[given.wire.to];
        if (!other.empty()) {
            return given.origin + ": " + boardLines::pinName(given.wire.to) + " is driven by " + other
                   + " already; an input takes one driver";
        }
        other = given.origin;
        // A wired CLK is the counter's clock: a rate of its own would be
        // ignored.
        const int clocked = given.wire.to - boardLines::clockPinShift;
        if (clocked >= 0 && options.channelClockHz[clocked]) {
            return optionSpelled(spelling, "clock", std::to_string(clocked),
                                 std::to_string(*options.channelClockHz[clocked]))
                   + ": counter " + std::to_string(clocked) + "'s CLK is wired (" + given.origin
                   + "), which would be its clock instead; give one or the other";
        }
    }
    if (const std::string loop = counterLoop(wires); !loop.empty()) {
        return loop + ": the wires loop through the counters, which the simulated board does not run (an edge "
                      "would reach its own counter in no time)";
    }
    return "";
}
