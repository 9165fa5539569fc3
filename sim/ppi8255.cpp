#include "sim/ppi8255.h"

#include "sim/unmodelled.h"

namespace {

constexpr std::uint8_t modeSetFlag = 1 << 7;
constexpr std::uint8_t groupAModeBits = 3 << 5;
constexpr std::uint8_t portAIn = 1 << 4;
constexpr std::uint8_t portCUpperIn = 1 << 3;
constexpr std::uint8_t groupBModeBit = 1 << 2;
constexpr std::uint8_t portBIn = 1 << 1;
constexpr std::uint8_t portCLowerIn = 1 << 0;

// Bit set/reset word: bits 3-1 pick the port C bit, bit 0 is its new value.
constexpr int bitSelectShift = 1;
constexpr std::uint8_t bitSelectMask = 7;
constexpr std::uint8_t bitValue = 1;

}  // namespace

void Ppi8255::write(int reg, std::uint8_t value)
{
    if (reg == control) {
        if (value & modeSetFlag) {
            setMode(value);
        } else {
            setResetPortCBit(value);
        }
        return;
    }
    latch_[reg] = value;
}

std::uint8_t Ppi8255::read(int reg) const
{
    if (reg == control) {
        return 0xFF;  // the control register cannot be read back
    }
    return pins(reg);
}

std::uint8_t Ppi8255::pins(int port) const
{
    const std::uint8_t in = inputMask_[port];
    return static_cast<std::uint8_t>((inputLines_[port] & in) | (latch_[port] & ~in));
}

void Ppi8255::setMode(std::uint8_t word)
{
    if (word & (groupAModeBits | groupBModeBit)) {
        // Only the plain input/output mode is modelled; handshake modes would
        // silently behave differently from the chip, so stop here instead.
        stopOnUnmodelled("simulated 8255: mode word 0x%02X selects a handshake mode (1 or 2), which is not simulated",
                         word);
    }
    modeWord_ = word;
    inputMask_[portA] = (word & portAIn) ? 0xFF : 0x00;
    inputMask_[portB] = (word & portBIn) ? 0xFF : 0x00;
    inputMask_[portC] = static_cast<std::uint8_t>(((word & portCUpperIn) ? 0xF0 : 0x00) | ((word & portCLowerIn) ? 0x0F : 0x00));
    // A mode set clears every output latch, whatever the port's direction.
    latch_[portA] = latch_[portB] = latch_[portC] = 0;
}

void Ppi8255::setResetPortCBit(std::uint8_t word)
{
    const auto mask = static_cast<std::uint8_t>(1u << ((word >> bitSelectShift) & bitSelectMask));
    if (word & bitValue) {
        latch_[portC] |= mask;
    } else {
        latch_[portC] &= static_cast<std::uint8_t>(~mask);
    }
}
