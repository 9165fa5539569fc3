#include "sim/sim_board.h"

#include <cstdio>
#include <cstdlib>

#include "board/ports.h"

namespace {

[[noreturn]] void outsideBoard(const char* what, std::uint16_t address)
{
    std::fprintf(stderr, "simulated board: %s of port 0x%03X, outside the board's 0x%03X-0x%03X\n", what, address,
                 ports::boardFirst, ports::boardLast);
    std::abort();
}

bool isPpi(std::uint16_t address)
{
    return address >= ports::ppiBase && address <= ports::ppiControl;
}

bool isCounter(std::uint16_t address)
{
    return address >= ports::counterBase && address <= ports::counterControl;
}

}  // namespace

void SimBoard::write(std::uint16_t address, std::uint8_t value)
{
    if (address == ports::digitalRegister) {
        digitalRegister_.write(value);
    } else if (isPpi(address)) {
        ppi_.write(address - ports::ppiBase, value);
    } else if (isCounter(address)) {
        // The counter/timer is not modelled yet: writes go nowhere.
    } else if (address < ports::boardFirst || address > ports::boardLast) {
        outsideBoard("write", address);
    }
    // 0x301-0x303: nothing answers there.
}

std::uint8_t SimBoard::read(std::uint16_t address)
{
    if (address == ports::digitalRegister) {
        return digitalRegister_.read();
    }
    if (isPpi(address)) {
        return ppi_.read(address - ports::ppiBase);
    }
    if (address < ports::boardFirst || address > ports::boardLast) {
        outsideBoard("read", address);
    }
    return 0xFF;  // an undriven data bus reads high
}
