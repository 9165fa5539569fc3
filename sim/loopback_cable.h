#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "sim/input_source.h"
#include "sim/sim_board.h"

// The loopback cables of the bench's self-tests, each from a group of the
// board's pins to a group of its input lines.
enum class LoopbackCable {
    bToA,          // port B's eight lines drive port A's
    cUpperToLower,  // port C bits 4-7 drive bits 0-3
    dioOutToIn,    // the digital register's outputs drive its inputs
};

std::optional<LoopbackCable> loopbackCableNamed(std::string_view name);
const char* loopbackCableName(LoopbackCable cable);

// The input lines a cable drives.
SimBoard::Inputs cableEnd(LoopbackCable cable);

// A cable is a set of wires, one a line.
std::vector<Wire> cableWires(LoopbackCable cable);

// A cable's far end on its own: a source port set to input drives nothing
// and the lines float high.
class CableInput : public WiredInput {
public:
    explicit CableInput(LoopbackCable cable);
};
