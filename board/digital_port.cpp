#include "board/digital_port.h"

#include "board/ports.h"

namespace {

constexpr std::uint8_t allOnes = 0xFF;

constexpr std::uint8_t outputMask(std::uint8_t bit)
{
    return bitMask(static_cast<std::int32_t>(bit) - 1);
}

}  // namespace

DigitalPort::DigitalPort(std::uint8_t value) : shadow_(value)
{
    writeShadow();
}

void DigitalPort::reset()
{
    shadow_ = allOnes;
    writeShadow();
}

void DigitalPort::clearBit(std::uint8_t bit)
{
    shadow_ = static_cast<std::uint8_t>(shadow_ & (allOnes - outputMask(bit)));
    writeShadow();
}

void DigitalPort::setBit(std::uint8_t bit)
{
    shadow_ = static_cast<std::uint8_t>(shadow_ | outputMask(bit));
    writeShadow();
}

void DigitalPort::toggleBit(std::uint8_t bit)
{
    shadow_ = static_cast<std::uint8_t>(shadow_ ^ outputMask(bit));
    writeShadow();
}

bool DigitalPort::isBitClear(std::uint8_t bit) const
{
    return (shadow_ & outputMask(bit)) == 0;
}

std::int32_t DigitalPort::inverted() const
{
    return allOnes - shadow_;
}

bool DigitalPort::isInputClear(std::uint8_t bit) const
{
    return (readPortByte(ports::digitalRegister) & bitMask(bit)) == 0;
}

void DigitalPort::writeShadow() const
{
    writePortByte(ports::digitalRegister, shadow_);
}
