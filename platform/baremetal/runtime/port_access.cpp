#include "board/ports.h"
#include "platform/baremetal/runtime/simulated_board.h"
#include "platform/board_offset.h"
#include "platform/x86/port_instructions.h"

// The program runs at ring 0 on the bare machine: each port operation is the
// one instruction at the board's base (base= on the boot line), and the
// build inlines it into its callers. With board=sim the accesses go to the
// simulated board instead, behind a test the real board always passes.

void writePortByte(std::uint16_t address, std::int32_t value)
{
    if (simulatedBoardChosen()) [[unlikely]] {
        writeSimulatedPort(address, value);
        return;
    }
    outByte(onBus(address), static_cast<std::uint8_t>(value));
}

std::int32_t readPortByte(std::uint16_t address)
{
    if (simulatedBoardChosen()) [[unlikely]] {
        return readSimulatedPort(address);
    }
    return inByte(onBus(address));
}
