#pragma once

#include "sim/sim_board.h"

// The port operations backed by one simulated board, for programs that talk
// to the board as software on the bench would (tests, benchmarks). Link it
// instead of a host's port operations; powerUpSimBoard starts afresh.
SimBoard& simBoard();
void powerUpSimBoard();
