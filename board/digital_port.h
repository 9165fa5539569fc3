#pragma once

#include <cstdint>

// 2 to the power in signed 32-bit arithmetic, cut to its low 8 bits. A
// negative power is 1 divided by a power of two, 0 in integer division, and a
// power of 8 or more leaves nothing in the low byte, so both give no bit.
constexpr std::uint8_t bitMask(std::int32_t power)
{
    return (power < 0 || power > 7) ? 0 : static_cast<std::uint8_t>(1 << power);
}

// The board's 8-bit digital register. Its output lines cannot be read back,
// so the object keeps the pattern it last wrote (its shadow) and changes one
// bit by changing the copy and writing the whole byte again. Reading the
// register returns the separate input lines.
class DigitalPort {
public:
    // Assumes the register holds 0xFF; writes nothing.
    DigitalPort() = default;
    explicit DigitalPort(std::uint8_t value);

    // A plain operation, deliberately not the destructor: an object going out
    // of scope must never change the board's outputs behind its user's back.
    void reset();

    // Output bits count from 1 (bit 1 is the least significant); a bit number
    // outside 1-8 changes nothing but the whole byte is still written.
    void clearBit(std::uint8_t bit);
    void setBit(std::uint8_t bit);
    void toggleBit(std::uint8_t bit);

    // From the shadow alone, no port access.
    bool isBitClear(std::uint8_t bit) const;
    std::int32_t inverted() const;

    // Reads the input lines once; input bits count from 0, so 0-7 are lines
    // and anything above tests no line and answers true.
    bool isInputClear(std::uint8_t bit) const;

private:
    void writeShadow() const;

    std::uint8_t shadow_ = 0xFF;
};
