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
    // b-to-a with two handshake lines: OBF B (PC1) strobes port A's input
    // (STB A, PC4), and PC7, a spare output of group A in mode 1 input, is
    // port B's acknowledge (ACK B, PC2).
    bToAStrobed,
};

std::optional<LoopbackCable> loopbackCableNamed(std::string_view name);
const char* loopbackCableName(LoopbackCable cable);

// The groups of input lines a cable drives, the first the cable's main end.
std::vector<SimBoard::Inputs> cableEnds(LoopbackCable cable);

// A cable is a set of wires, one a line.
std::vector<Wire> cableWires(LoopbackCable cable);

// A cable's far end at one group of lines (by default its main end): a
// source port set to input drives nothing and the lines float high.
class CableInput : public WiredInput {
public:
    CableInput(LoopbackCable cable, SimBoard::Inputs end);
    explicit CableInput(LoopbackCable cable) : CableInput(cable, cableEnds(cable).front()) {}
};

// The cable plugged in: each group it reaches follows it.
void plugCable(SimBoard& board, LoopbackCable cable);
