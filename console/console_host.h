#pragma once

#include <cstdint>

// What the console asks of the machine it runs on. Each host supplies both.

// The 2000 cells of the 80x25 text screen, or nullptr when there is none.
std::uint16_t* queryTextScreen();

// Function 0 probes: -1 when a host is attached. Function 1 takes one
// character in arg1 (sign-extended).
std::int32_t callHostChannel(std::int32_t function, std::int32_t arg1, std::int32_t arg2);
