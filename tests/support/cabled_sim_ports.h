#pragma once

#include "sim/sim_board.h"

// Loopback cables on the simulated board, each wiring output pins to input
// lines of the same board, as the bench procedures expect them.
struct LoopbackCables {
    bool ppiBToA = false;              // port B pin n to port A pin n
    bool ppiCUpperToLower = false;     // port C pin n+4 to pin n
    bool digitalOutputsToInputs = false;  // output line n to input line n
};

// The port operations of this test binary, backed by one simulated board
// with the chosen cables: what the outputs drive is on the inputs before
// every read.
SimBoard& cabledBoard();
void powerUpCabledBoard(const LoopbackCables& cables);
