#pragma once

#include <cstdint>

// One counter channel's CLK at its own rate against the board's virtual
// time: the pulses given by a moment, and the moment of a pulse. A rate
// change keeps the pulses so far, with the part of a pulse left over (in
// 1e-9 pulse), so nothing is lost or gained across it; 64-bit arithmetic
// where it holds, 128-bit over a long stretch at a fast clock.
class CounterClock {
public:
    static constexpr std::uint32_t defaultHz = 1000000;

    // From nowNs on the clock runs at `hertz`; 0 stops it.
    void setRate(std::uint64_t nowNs, std::uint32_t hertz);

    std::uint64_t pulsesAt(std::uint64_t timeNs) const;

    // The first moment at which the clock has given this pulse, or `never`
    // when that is at or past it (a stopped clock).
    std::uint64_t pulseTimeNs(std::uint64_t pulse, std::uint64_t never) const;

private:
    std::uint32_t hz_ = defaultHz;
    std::uint64_t baseNs_ = 0;
    std::uint64_t baseClocks_ = 0;
    std::uint64_t baseFraction_ = 0;
    std::uint64_t fitsUpTo_ = UINT64_MAX / defaultHz;  // elapsed ns up to which 64 bits do
};
