#pragma once

#include <cstdint>

// The board's register map. Every device class reaches its registers from
// these constants; nothing on the board is probed or configured.
namespace ports {

inline constexpr std::uint16_t digitalRegister = 0x300;

// 8255-compatible parallel interface: ports A, B, C by index, then control.
inline constexpr std::uint16_t ppiBase = 0x304;
inline constexpr std::uint16_t ppiPortA = ppiBase + 0;
inline constexpr std::uint16_t ppiPortB = ppiBase + 1;
inline constexpr std::uint16_t ppiPortC = ppiBase + 2;
inline constexpr std::uint16_t ppiControl = ppiBase + 3;

// 8254-compatible counter/timer: count registers by channel, then control.
inline constexpr std::uint16_t counterBase = 0x308;
inline constexpr std::uint16_t counterControl = counterBase + 3;

inline constexpr std::uint16_t boardFirst = digitalRegister;
inline constexpr std::uint16_t boardLast = counterControl;

}  // namespace ports

// The only two places that perform I/O. Each host links its own bodies:
// the in/out instructions on the bare machine and under Linux, the
// simulated board, or a test's recorder.
void writePortByte(std::uint16_t address, std::int32_t value);  // low 8 bits
std::int32_t readPortByte(std::uint16_t address);               // 0..255
