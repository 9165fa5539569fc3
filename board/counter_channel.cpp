#include "board/counter_channel.h"

#include "board/ports.h"

CounterChannel::CounterChannel(std::int32_t channel, std::int32_t mode) : channel_(channel)
{
    writePortByte(ports::counterControl, counterControlWord(channel, mode));
}

void CounterChannel::selectMode0()
{
    writePortByte(ports::counterControl, counterControlWord(channel_, 0));
}

void CounterChannel::load(std::uint16_t count)
{
    writePortByte(countRegister(), count & 0xFF);
    writePortByte(countRegister(), count >> 8);
}

std::uint16_t CounterChannel::read()
{
    return readLowThenHigh();
}

std::uint16_t CounterChannel::readLatched()
{
    writePortByte(ports::counterControl, (channel_ << counterWord::selectShift) | counterWord::latchCount);
    return readLowThenHigh();
}

std::uint16_t CounterChannel::countRegister() const
{
    return static_cast<std::uint16_t>(ports::counterBase + channel_);
}

std::uint16_t CounterChannel::readLowThenHigh()
{
    const std::int32_t low = readPortByte(countRegister());
    const std::int32_t high = readPortByte(countRegister());
    return static_cast<std::uint16_t>(low + 256 * high);
}

std::uint8_t CounterChannel::readStatus(std::int32_t channel)
{
    using namespace counterWord;
    writePortByte(ports::counterControl, counterWord::readBack | readBackSkipCount | readBackChannel(channel));
    return static_cast<std::uint8_t>(readPortByte(static_cast<std::uint16_t>(ports::counterBase + channel)));
}

CounterReadBack CounterChannel::readBack(std::int32_t channel)
{
    using namespace counterWord;
    writePortByte(ports::counterControl, counterWord::readBack | readBackChannel(channel));
    const auto port = static_cast<std::uint16_t>(ports::counterBase + channel);
    const auto status = static_cast<std::uint8_t>(readPortByte(port));
    switch (counterStatus::access(status)) {
    case accessLowOnly:
        return {status, static_cast<std::uint16_t>(readPortByte(port))};
    case accessHighOnly:
        return {status, static_cast<std::uint16_t>(readPortByte(port) << 8)};
    default: {
        const std::int32_t low = readPortByte(port);
        return {status, static_cast<std::uint16_t>(low + 256 * readPortByte(port))};
    }
    }
}
