#include "sim/loopback_cable.h"

namespace {

struct CableName {
    LoopbackCable cable;
    const char* name;
};

constexpr CableName cableNames[] = {
    {LoopbackCable::bToA, "b-to-a"},
    {LoopbackCable::cUpperToLower, "c-upper-to-lower"},
    {LoopbackCable::dioOutToIn, "dio-out-to-in"},
};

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

SimBoard::Inputs cableEnd(LoopbackCable cable)
{
    switch (cable) {
    case LoopbackCable::bToA:
        return SimBoard::Inputs::portA;
    case LoopbackCable::cUpperToLower:
        return SimBoard::Inputs::portC;
    case LoopbackCable::dioOutToIn:
        return SimBoard::Inputs::digitalInputs;
    }
    return SimBoard::Inputs::portA;
}

std::vector<Wire> cableWires(LoopbackCable cable)
{
    int from = boardLines::portBShift;
    int to = boardLines::portAShift;
    int lines = 8;
    switch (cable) {
    case LoopbackCable::bToA:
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
    std::vector<Wire> wires;
    for (int line = 0; line < lines; ++line) {
        wires.push_back(Wire{from + line, to + line});
    }
    return wires;
}

CableInput::CableInput(LoopbackCable cable)
    : WiredInput(cableWires(cable), cable == LoopbackCable::bToA           ? boardLines::portAShift
                                    : cable == LoopbackCable::cUpperToLower ? boardLines::portCShift
                                                                            : boardLines::digitalInShift)
{
}
