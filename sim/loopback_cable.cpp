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
        return SimBoard::Inputs::portCLower;
    case LoopbackCable::dioOutToIn:
        return SimBoard::Inputs::digitalInputs;
    }
    return SimBoard::Inputs::portA;
}

std::uint8_t CableInput::levelsAt(const SimBoard& board, std::uint64_t)
{
    switch (cable_) {
    case LoopbackCable::bToA:
        return board.ppi().pins(Ppi8255::portB);
    case LoopbackCable::cUpperToLower:
        return static_cast<std::uint8_t>(board.ppi().pins(Ppi8255::portC) >> 4);
    case LoopbackCable::dioOutToIn:
        return board.digitalRegister().outputLines();
    }
    return 0xFF;
}
