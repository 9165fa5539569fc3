#pragma once

#include <cstdint>

#include "board/ports.h"

// Bit 7 of a control byte marks a mode word.
inline constexpr std::int32_t ppiModeSet = 1 << 7;

// The mode-set word for mode 0: bit 7 marks a mode set, groups A and B stay
// in mode 0, and a direction bit of 1 makes that port an input. Port C's two
// halves always share a direction. Arguments are not masked.
constexpr std::uint8_t modeWord(std::int32_t portAIn, std::int32_t portBIn, std::int32_t portCIn)
{
    constexpr int portAInShift = 4;
    constexpr int portCUpperInShift = 3;
    constexpr int portBInShift = 1;
    constexpr int portCLowerInShift = 0;
    return static_cast<std::uint8_t>(ppiModeSet | (portAIn << portAInShift) | (portCIn << portCUpperInShift)
                                     | (portBIn << portBInShift) | (portCIn << portCLowerInShift));
}

// A byte written to the control register is a mode word when bit 7 is set,
// else a bit set/reset word.
constexpr bool isModeWord(std::int32_t controlByte)
{
    return (controlByte & ppiModeSet) != 0;
}

// A pass begins with the mode word written to the control register; a bit
// set/reset word is not one. The hosts count passes by it (--passes,
// passes=).
constexpr bool beginsPass(std::uint16_t address, std::int32_t value)
{
    return address == ports::ppiControl && isModeWord(value);
}

// The bit set/reset word: bit 7 clear, port C's line (0-7) in bits 3-1, and
// bit 0 the level it is set to. Written to the control register, it changes
// that one output latch bit and leaves the mode alone.
constexpr std::uint8_t bitSetResetWord(std::int32_t line, bool high)
{
    constexpr int lineShift = 1;
    constexpr std::int32_t setBit = 1 << 0;
    return static_cast<std::uint8_t>((line << lineShift) | (high ? setBit : 0));
}

// The board's 8255-compatible parallel interface in mode 0. Construction
// programs the directions; the object holds nothing and its destructor
// leaves the device alone. Defined here so the echo pass compiles to the
// bare port accesses.
class PpiPorts {
public:
    // Port indices and directions by name: PpiPorts ppi(input, output,
    // output); ppi.read(portA).
    static constexpr std::int32_t portA = 0;
    static constexpr std::int32_t portB = 1;
    static constexpr std::int32_t portC = 2;
    static constexpr std::int32_t input = 1;
    static constexpr std::int32_t output = 0;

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

    // One line (0-7) of port C's output latch, by the bit set/reset word:
    // the other seven stay as they are, with no read of the port.
    void writePortCLine(std::int32_t line, bool high) { writePortByte(ports::ppiControl, bitSetResetWord(line, high)); }
};
