#include "sim/board_lines.h"

namespace boardLines {

const char* const names[count] = {
    "pa0", "pa1", "pa2", "pa3", "pa4", "pa5", "pa6", "pa7",  //
    "pb0", "pb1", "pb2", "pb3", "pb4", "pb5", "pb6", "pb7",  //
    "pc0", "pc1", "pc2", "pc3", "pc4", "pc5", "pc6", "pc7",  //
    "do0", "do1", "do2", "do3", "do4", "do5", "do6", "do7",  //
    "di0", "di1", "di2", "di3", "di4", "di5", "di6", "di7",  //
    "out0", "out1", "out2", "gate0", "gate1", "gate2",
};

namespace {

const char* const clockNames[] = {"clk0", "clk1", "clk2"};

}  // namespace

std::optional<int> pinNamed(std::string_view name)
{
    for (int pin = 0; pin < pinCount; ++pin) {
        if (name == pinName(pin)) {
            return pin;
        }
    }
    return std::nullopt;
}

const char* pinName(int pin)
{
    return pin < count ? names[pin] : clockNames[pin - clockPinShift];
}

bool pinDrives(int pin)
{
    return pin < digitalInShift || (pin >= counterOutShift && pin < counterGateShift);
}

bool pinReceives(int pin)
{
    return pin < digitalOutShift || (pin >= digitalInShift && pin < counterOutShift) || pin >= counterGateShift;
}

}  // namespace boardLines
