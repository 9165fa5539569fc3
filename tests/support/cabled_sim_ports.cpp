#include "tests/support/cabled_sim_ports.h"

#include "board/ports.h"

namespace {

SimBoard board;
LoopbackCables cables;

void carryCables()
{
    Ppi8255& ppi = board.ppi();
    if (cables.ppiBToA) {
        ppi.setInputLines(Ppi8255::portA, ppi.pins(Ppi8255::portB));
    }
    if (cables.ppiCUpperToLower) {
        // The upper half's lines are not driven from outside: they float high.
        ppi.setInputLines(Ppi8255::portC, static_cast<std::uint8_t>(0xF0 | (ppi.pins(Ppi8255::portC) >> 4)));
    }
    if (cables.digitalOutputsToInputs) {
        board.digitalRegister().setInputLines(board.digitalRegister().outputLines());
    }
}

}  // namespace

SimBoard& cabledBoard()
{
    return board;
}

void powerUpCabledBoard(const LoopbackCables& chosen)
{
    board = SimBoard{};
    cables = chosen;
}

void writePortByte(std::uint16_t address, std::int32_t value)
{
    board.write(address, static_cast<std::uint8_t>(value));
}

std::int32_t readPortByte(std::uint16_t address)
{
    carryCables();
    return board.read(address);
}
