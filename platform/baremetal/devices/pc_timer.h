#pragma once

#include <cstdint>

#include "board/counter_channel.h"

// The PC's own 8254 timer: the same chip as the board's counter/timer, so
// the same control word. Channel 0 is the system tick, channel 2 the
// speaker's.
namespace pcTimer {

inline constexpr std::uint16_t channel0 = 0x40;
inline constexpr std::uint16_t channel2 = 0x42;
inline constexpr std::uint16_t control = 0x43;

// Every channel counts this clock, whatever the PC.
inline constexpr std::uint32_t inputHertz = 1193182;

// The control word for a channel: low byte then high byte, binary.
constexpr std::uint8_t controlWord(std::int32_t channel, std::int32_t mode)
{
    return static_cast<std::uint8_t>(counterControlWord(channel, mode));
}

}  // namespace pcTimer
