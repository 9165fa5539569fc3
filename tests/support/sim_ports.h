#pragma once

#include "sim/sim_board.h"

// The board behind this test binary's port operations; tests replace it
// with a fresh one to start from power-up.
SimBoard& simBoard();
void powerUpSimBoard();
