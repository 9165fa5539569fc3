#include "platform/board_offset.h"
#include "platform/runtime.h"

std::uint16_t boardOffset = 0;

// Both hosts set the base through useBoardBase; programs ask runtime.h.
std::uint16_t boardBaseAddress()
{
    return chosenBoardBase();
}
