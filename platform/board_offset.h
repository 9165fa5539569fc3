#pragma once

#include <cstdint>

#include "board/board_base.h"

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
