#include <cstdint>

#include "board/ports.h"
#include "console/text_console.h"
#include "platform/x86/port_instructions.h"

// The yardstick for the echo pass on the bare machine: the pass's three port
// accesses and one store into the next screen cell, written by hand with no
// classes, stream or console: the entry of an image of its own.
int runHandLoop(int, char**, char**)
{
    auto* const screen = reinterpret_cast<volatile std::uint16_t*>(0xB8000);
    std::int32_t cell = 0;
    for (;;) {
        outByte(ports::ppiControl, 0x90);
        const std::uint8_t byte = inByte(ports::ppiPortA);
        screen[cell] = cellAttribute | byte;
        cell = cell + 1 == screenCells ? 0 : cell + 1;
        outByte(ports::ppiPortB, byte);
    }
}
