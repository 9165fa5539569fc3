#pragma once

#include <cstdint>

// The fields of the simulated 8254's control word (and of the status byte
// that reports it), for the chip and its counters alike. Written from the
// datasheet apart from board/'s copy, so a wrong constant on either side
// shows up in the tests.
namespace pit8254Word {

// Bits 7-6 pick the counter; 3 there makes the word a read-back command.
inline constexpr int selectShift = 6;
inline constexpr std::uint8_t selectReadBack = 3;

// Bits 5-4: how the count is reached; 00 is the counter-latch command.
inline constexpr int accessShift = 4;
inline constexpr std::uint8_t accessMask = 3;
inline constexpr std::uint8_t accessBits = accessMask << accessShift;
inline constexpr std::uint8_t accessLowOnly = 1;
inline constexpr std::uint8_t accessHighOnly = 2;

// Bits 3-1: the counting mode; bit 0: BCD instead of binary.
inline constexpr int modeShift = 1;
inline constexpr std::uint8_t modeMask = 7;
inline constexpr std::uint8_t bcdBit = 1 << 0;
// Bits 5-0: what a mode-set word programs, as the status byte reports it.
inline constexpr std::uint8_t programMask = 0x3F;

// Read-back: bits 5 and 4 are active low, bits 3-1 pick counters 2-0.
inline constexpr std::uint8_t readBackSkipCount = 1 << 5;
inline constexpr std::uint8_t readBackSkipStatus = 1 << 4;
constexpr std::uint8_t readBackCounter(int channel)
{
    return static_cast<std::uint8_t>(1 << (channel + 1));
}

// Status byte: OUT, null count, then the mode-set bits as programmed.
inline constexpr std::uint8_t statusOut = 1 << 7;
inline constexpr std::uint8_t statusNullCount = 1 << 6;

}  // namespace pit8254Word
