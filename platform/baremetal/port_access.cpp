#include "board/ports.h"
#include "platform/board_offset.h"
#include "platform/x86/port_instructions.h"

// The program runs at ring 0 on the bare machine: each port operation is the
// one instruction at the board's base (base= on the boot line), and the
// build inlines it into its callers.

void writePortByte(std::uint16_t address, std::int32_t value)
{
    outByte(onBus(address), static_cast<std::uint8_t>(value));
}

std::int32_t readPortByte(std::uint16_t address)
{
    return inByte(onBus(address));
}
