#include "platform/linux/board_choice/live_board.h"

#include <cstdio>

#include "platform/board_base.h"
#include "platform/linux/board_choice/host_bus.h"
#include "sim/sim_board.h"

namespace {

SimBoard* board = nullptr;

std::string_view simulatedBoardLine()
{
    static char line[96];
    auto bits = [](std::uint8_t byte, char* out) {
        for (int bit = 7; bit >= 0; --bit) {
            *out++ = (byte >> bit) & 1 ? '1' : '0';
        }
        *out = '\0';
    };
    const std::uint8_t in = board->ppi().inputLines(Ppi8255::portA);
    const std::uint8_t out = board->ppi().pins(Ppi8255::portB);
    char inBits[9];
    char outBits[9];
    bits(in, inBits);
    bits(out, outBits);
    const int length = std::snprintf(line, sizeof line, "port A in 0x%02X %s   port B out 0x%02X %s   Ctrl-C to stop",
                                     in, inBits, out, outBits);
    return {line, static_cast<std::size_t>(length)};
}

std::string_view realBoardLine()
{
    static char line[96];
    const int length = std::snprintf(line, sizeof line, "board at 0x%03X-0x%03X   Ctrl-C to stop", chosenBoardBase(),
                                     chosenBoardBase() + boardBase::span - 1);
    return {line, static_cast<std::size_t>(length)};
}

void setPortA(std::uint8_t key)
{
    board->ppi().setInputLines(Ppi8255::portA, key);
}

}  // namespace

bool startLiveBoard(LiveTerminalSetup setup, SimBoard* simulated)
{
    board = simulated;
    setup.statusLine = board != nullptr ? simulatedBoardLine : realBoardLine;
    setup.keyTyped = board != nullptr ? setPortA : nullptr;
    if (!startLiveTerminal(setup)) {
        return false;
    }
    hostBus().setService(serviceLiveTerminal);
    return true;
}

void stopLiveBoard()
{
    hostBus().setService(nullptr);
    stopLiveTerminal();
}
