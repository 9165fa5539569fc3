#pragma once

#include <cstdint>

#include "board/ports.h"
#include "board/ppi_ports.h"

// The 8255's strobed modes, for programs that use them beside PpiPorts
// (which selects mode 0 only): the mode word, and the status that a read of
// port C gives in them. Port C's lines then carry the handshake: STB and
// ACK come in, IBF, OBF and INTR go out, and INTE is set and cleared by the
// bit set/reset word on the line where STB or ACK comes in.
namespace ppiHandshake {

// How a port is used. Port B cannot be bidirectional.
enum class PortUse : std::uint8_t { input, output, strobedInput, strobedOutput, bidirectional };

// The mode word; port C's lines that no handshake takes share one
// direction.
constexpr std::uint8_t modeWord(PortUse portA, PortUse portB, bool portCIn)
{
    constexpr int groupAModeShift = 5;  // 00 mode 0, 01 mode 1, 1x mode 2
    constexpr std::uint8_t portAIn = 1 << 4;
    constexpr std::uint8_t portCUpperIn = 1 << 3;
    constexpr std::uint8_t groupBMode1 = 1 << 2;
    constexpr std::uint8_t portBIn = 1 << 1;
    constexpr std::uint8_t portCLowerIn = 1 << 0;
    const int groupAMode = portA == PortUse::bidirectional                                        ? 2
                           : portA == PortUse::strobedInput || portA == PortUse::strobedOutput ? 1
                                                                                                 : 0;
    const bool aIn = portA == PortUse::input || portA == PortUse::strobedInput;
    const bool bIn = portB == PortUse::input || portB == PortUse::strobedInput;
    const bool bStrobed = portB == PortUse::strobedInput || portB == PortUse::strobedOutput;
    return static_cast<std::uint8_t>(ppiModeSet | (groupAMode << groupAModeShift) | (aIn ? portAIn : 0)
                                     | (portCIn ? portCUpperIn | portCLowerIn : 0) | (bStrobed ? groupBMode1 : 0)
                                     | (bIn ? portBIn : 0));
}

// A mode word that puts group A or group B in a strobed mode.
constexpr bool isStrobedModeWord(std::uint8_t word)
{
    constexpr std::uint8_t groupAModeBits = 3 << 5;
    constexpr std::uint8_t groupBMode1 = 1 << 2;
    return isModeWord(word) && (word & (groupAModeBits | groupBMode1)) != 0;
}

// Port C's lines in the strobed modes, as bits of the status byte. Where
// STB or ACK comes in, the status shows that side's INTE instead; OBF is
// active low, so a 1 there means the output buffer is empty.
inline constexpr std::uint8_t intrB = 1 << 0;
inline constexpr std::uint8_t bufferFullB = 1 << 1;  // IBF, or OBF's pin
inline constexpr std::uint8_t inteB = 1 << 2;        // STB or ACK of port B
inline constexpr std::uint8_t intrA = 1 << 3;
inline constexpr std::uint8_t inteAIn = 1 << 4;  // STB of port A
inline constexpr std::uint8_t inputFullA = 1 << 5;
inline constexpr std::uint8_t inteAOut = 1 << 6;  // ACK of port A
inline constexpr std::uint8_t outputEmptyA = 1 << 7;

// The port C lines whose bit set/reset word sets INTE.
inline constexpr std::int32_t inteBLine = 2;
inline constexpr std::int32_t inteAInLine = 4;
inline constexpr std::int32_t inteAOutLine = 6;

// One read of port C.
inline std::uint8_t readStatus()
{
    return static_cast<std::uint8_t>(readPortByte(ports::ppiPortC));
}

}  // namespace ppiHandshake
