#include "sim/sim_ports.h"

#include "board/ports.h"

namespace {

SimBoard board;

}  // namespace

SimBoard& simBoard()
{
    return board;
}

void powerUpSimBoard()
{
    board = SimBoard{};
}

void writePortByte(std::uint16_t address, std::int32_t value)
{
    board.write(address, static_cast<std::uint8_t>(value));
}

std::int32_t readPortByte(std::uint16_t address)
{
    return board.read(address);
}
