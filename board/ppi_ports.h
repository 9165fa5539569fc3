#pragma once

#include <cstdint>

#include "board/ports.h"

// The mode-set word for mode 0: bit 7 marks a mode set, groups A and B stay
// in mode 0, and a direction bit of 1 makes that port an input. Port C's two
// halves always share a direction. Arguments are not masked.
constexpr std::uint8_t modeWord(std::int32_t portAIn, std::int32_t portBIn, std::int32_t portCIn)
{
    constexpr std::int32_t modeSet = 1 << 7;
    constexpr int portAInShift = 4;
    constexpr int portCUpperInShift = 3;
    constexpr int portBInShift = 1;
    constexpr int portCLowerInShift = 0;
    return static_cast<std::uint8_t>(modeSet | (portAIn << portAInShift) | (portCIn << portCUpperInShift)
                                     | (portBIn << portBInShift) | (portCIn << portCLowerInShift));
}

// The board's 8255-compatible parallel interface in mode 0. Construction
// programs the directions; the object holds nothing and its destructor
// leaves the device alone. Defined here so the echo pass compiles to the
// bare port accesses.
class PpiPorts {
public:
    PpiPorts(std::int32_t portAIn, std::int32_t portBIn, std::int32_t portCIn)
    {
        writePortByte(ports::ppiControl, modeWord(portAIn, portBIn, portCIn));
    }

    // Index 0 is port A, 1 port B, 2 port C; not range-checked, so 3 reaches
    // the control register.
    void write(std::int32_t portIndex, std::uint8_t value)
    {
        writePortByte(static_cast<std::uint16_t>(ports::ppiBase + portIndex), value);
    }

    std::int32_t read(std::int32_t portIndex)
    {
        return readPortByte(static_cast<std::uint16_t>(ports::ppiBase + portIndex));
    }
};
