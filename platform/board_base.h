#pragma once

#include <cstdint>

#include "board/ports.h"

// Where the board's twelve ports sit on the bus. Its jumpers choose the
// base; the drivers always use the register map of board/ports.h, which is
// the board at its default base, and each host moves every access by the
// same distance in its port operations.
namespace boardBase {

inline constexpr std::uint16_t standard = ports::boardFirst;  // 0x300, as boards ship
inline constexpr std::uint16_t span = ports::boardLast - ports::boardFirst + 1;
// An ISA board decodes 10 address lines, so the last port is at most 0x3FF;
// below 0x100 are the PC's own devices. The jumpers set lines A2 and up.
inline constexpr std::uint16_t lowest = 0x100;
inline constexpr std::uint16_t highest = 0x400 - span;  // 0x3F4
inline constexpr std::uint16_t step = 4;
// As an error line says what a base may be.
inline constexpr const char* rule = "a multiple of 4 from 0x100 to 0x3F4";
static_assert(lowest == 0x100 && highest == 0x3F4 && step == 4, "say the new range in rule");

// ADDR as given on a command line, 0x hex (0x280) or decimal (640): false
// for anything that is not a base the board can be jumpered to.
bool parse(const char* text, std::uint16_t& base);

}  // namespace boardBase

// The distance from the register map to the board on the bus, set once by
// the host's start-up before the program runs; 0 at the default base.
extern std::uint16_t boardOffset;

inline void useBoardBase(std::uint16_t base)
{
    boardOffset = static_cast<std::uint16_t>(base - boardBase::standard);
}

inline std::uint16_t chosenBoardBase()
{
    return static_cast<std::uint16_t>(boardBase::standard + boardOffset);
}

// A register's address as the bus sees it.
inline std::uint16_t onBus(std::uint16_t address)
{
    return static_cast<std::uint16_t>(address + boardOffset);
}
