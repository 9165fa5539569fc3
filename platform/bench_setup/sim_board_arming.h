#pragma once

#include <string>

struct HostOptions;
class SimBoard;

// The simulated board armed from a host's options, its wiring already
// checked with them, before the program's first access: the counter
// clocks, and what drives each group of input lines (a byte, a ramp, a
// script read now, a cable, a wire), and the flaky pins. Every script is
// read before the board is touched, so a bad one leaves it as it was.
// Empty when armed; otherwise one line saying why not, the option first,
// spelled as the host's options are.
std::string armSimBoard(const HostOptions& options, SimBoard& board);

// The options drive port A's lines, so no keyboard may.
bool optionsDrivePortA(const HostOptions& options);
