#pragma once

#include "platform/linux/live_view/live_terminal.h"

class SimBoard;

// The live terminal on the host bus: served from the bus's service call
// between two passes; its status line showing the simulated board's port A
// in and port B out, or where the real board sits (board null); on the
// simulated board the keys typed set port A's input lines. False when the
// terminal cannot be drawn on (startLiveTerminal).
bool startLiveBoard(LiveTerminalSetup setup, SimBoard* board);

// The service call ended and the terminal put back.
void stopLiveBoard();
