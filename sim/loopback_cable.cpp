#include "sim/loopback_cable.h"

#include <memory>

namespace {

struct CableName {
    LoopbackCable cable;
    const char* name;
};

constexpr CableName cableNames[] = {
    {LoopbackCable::bToA, "b-to-a"},
    {LoopbackCable::cUpperToLower, "c-upper-to-lower"},
    {LoopbackCable::dioOutToIn, "dio-out-to-in"},
    {LoopbackCable::bToAStrobed, "b-to-a-strobed"},
};

int firstPin(SimBoard::Inputs inputs)
{
    switch (inputs) {
    case SimBoard::Inputs::portA:
        return boardLines::portAShift;
    case SimBoard::Inputs::portB:
        return boardLines::portBShift;
    case SimBoard::Inputs::portC:
        return boardLines::portCShift;
    case SimBoard::Inputs::digitalInputs:
        return boardLines::digitalInShift;
    default:
        return boardLines::counterGateShift + (static_cast<int>(inputs) - static_cast<int>(SimBoard::Inputs::gate0));
    }
}

std::vector<Wire> wiresInto(LoopbackCable cable, SimBoard::Inputs end)
{
    const int first = firstPin(end);
    const int lines = end >= SimBoard::Inputs::gate0 ? 1 : 8;
    std::vector<Wire> into;
    for (const Wire& wire : cableWires(cable)) {
        if (wire.to >= first && wire.to < first + lines) {
            into.push_back(wire);
        }
    }
    return into;
}

}  // namespace

std::optional<LoopbackCable> loopbackCableNamed(std::string_view name)
{
    for (const CableName& entry : cableNames) {
        if (name == entry.name) {
            return entry.cable;
        }
    }
    return std::nullopt;
}

const char* loopbackCableName(LoopbackCable cable)
{
    for (const CableName& entry : cableNames) {
        if (entry.cable == cable) {
            return entry.name;
        }
    }
    return "?";
}

std::vector<SimBoard::Inputs> cableEnds(LoopbackCable cable)
{
    switch (cable) {
    case LoopbackCable::bToA:
        return {SimBoard::Inputs::portA};
    case LoopbackCable::cUpperToLower:
        return {SimBoard::Inputs::portC};
    case LoopbackCable::dioOutToIn:
        return {SimBoard::Inputs::digitalInputs};
    case LoopbackCable::bToAStrobed:
        return {SimBoard::Inputs::portA, SimBoard::Inputs::portC};
    }
    return {SimBoard::Inputs::portA};
}

std::vector<Wire> cableWires(LoopbackCable cable)
{
    int from = boardLines::portBShift;
    int to = boardLines::portAShift;
    int lines = 8;
    std::vector<Wire> wires;
    switch (cable) {
    case LoopbackCable::bToA:
        break;
    case LoopbackCable::bToAStrobed:
        wires.push_back(Wire{boardLines::portCShift + 1, boardLines::portCShift + 4});
        wires.push_back(Wire{boardLines::portCShift + 7, boardLines::portCShift + 2});
        break;
    case LoopbackCable::cUpperToLower:
        from = boardLines::portCShift + 4;
        to = boardLines::portCShift;
        lines = 4;
        break;
    case LoopbackCable::dioOutToIn:
        from = boardLines::digitalOutShift;
        to = boardLines::digitalInShift;
        break;
    }
    for (int line = 0; line < lines; ++line) {
        wires.push_back(Wire{from + line, to + line});
    }
    return wires;
}

CableInput::CableInput(LoopbackCable cable, SimBoard::Inputs end) : WiredInput(wiresInto(cable, end), firstPin(end))
{
}

void plugCable(SimBoard& board, LoopbackCable cable)
{
    for (const SimBoard::Inputs end : cableEnds(cable)) {
        board.driveInputs(end, std::make_shared<CableInput>(cable, end));
    }
}
