#include "board/ports.h"
#include "platform/x86/port_instructions.h"

// The program runs at ring 0 on the bare machine: each port operation is the
// one instruction, and the build inlines it into its callers.

void writePortByte(std::uint16_t address, std::int32_t value)
{
    outByte(address, static_cast<std::uint8_t>(value));
}

std::int32_t readPortByte(std::uint16_t address)
{
    return inByte(address);
}
