#include "platform/linux/board_choice/live_board.h"

#include <algorithm>
#include <string_view>

#include "platform/board_offset.h"
#include "platform/linux/board_choice/host_bus.h"
#include "sim/sim_board.h"
#include "text/number.h"

namespace {

SimBoard* board = nullptr;

// "port A in 0x41 01000001   port B out 0x41 01000001   Ctrl-C to stop"
std::string_view simulatedBoardLine()
{
    static char line[96];
    char* end = line;
    const auto say = [&end](std::string_view text) { end = std::copy(text.begin(), text.end(), end); };
    const auto sayByte = [&end](std::uint8_t byte) {
        end = writeHex(end, byte, 2);
        *end++ = ' ';
        end = writeBits(end, byte);
    };
    say("port A in ");
    sayByte(board->ppi().inputLines(Ppi8255::portA));
    say("   port B out ");
    sayByte(board->ppi().pins(Ppi8255::portB));
    say("   Ctrl-C to stop");
    return {line, static_cast<std::size_t>(end - line)};
}

// "board at 0x300-0x30B   Ctrl-C to stop"
std::string_view realBoardLine()
{
    static char line[48];
    char* end = line;
    const auto say = [&end](std::string_view text) { end = std::copy(text.begin(), text.end(), end); };
    say("board at ");
    end = writeHex(end, chosenBoardBase(), 3);
    say("-");
    end = writeHex(end, chosenBoardBase() + boardBase::span - 1, 3);
    say("   Ctrl-C to stop");
    return {line, static_cast<std::size_t>(end - line)};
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
