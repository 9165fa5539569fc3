#pragma once

#include <cstdint>

// What the console asks of the machine it runs on. Each host supplies both.

// The 2000 cells of the 80x25 text screen, or nullptr when there is none.
std::uint16_t* queryTextScreen();

// The host channel's calls and its one answer that means something.
namespace hostChannel {
inline constexpr std::int32_t probe = 0;     // answers attached when a host listens
inline constexpr std::int32_t putChar = 1;   // one character in arg1 (sign-extended)
inline constexpr std::int32_t attached = -1;
}  // namespace hostChannel

// One call of the host channel (a function above); 0 for what it does not know.
std::int32_t callHostChannel(std::int32_t function, std::int32_t arg1, std::int32_t arg2);
