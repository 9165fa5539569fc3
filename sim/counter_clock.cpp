#include "sim/counter_clock.h"

#include <algorithm>

namespace {

constexpr std::uint64_t nanosecondsPerSecond = 1000000000;

}  // namespace

void CounterClock::setRate(std::uint64_t nowNs, std::uint32_t hertz)
{
    // The pulses so far are kept at the old rate.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(nowNs - baseNs_) * hz_ + baseFraction_;
    baseClocks_ += static_cast<std::uint64_t>(scaled / nanosecondsPerSecond);
    baseFraction_ = static_cast<std::uint64_t>(scaled % nanosecondsPerSecond);
    baseNs_ = nowNs;
    hz_ = hertz;
    fitsUpTo_ = (UINT64_MAX - baseFraction_) / std::max<std::uint64_t>(hertz, 1);
}

std::uint64_t CounterClock::pulsesAt(std::uint64_t timeNs) const
{
    const std::uint64_t elapsed = timeNs - baseNs_;
    if (elapsed <= fitsUpTo_) {
        return baseClocks_ + (elapsed * hz_ + baseFraction_) / nanosecondsPerSecond;
    }
    // A long idle stretch at a fast clock: too wide for 64 bits.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(elapsed) * hz_ + baseFraction_;
    return baseClocks_ + static_cast<std::uint64_t>(scaled / nanosecondsPerSecond);
}

std::uint64_t CounterClock::pulseTimeNs(std::uint64_t pulse, std::uint64_t never) const
{
    if (hz_ == 0) {
        return never;
    }
    const std::uint64_t pulses = pulse - baseClocks_;
    if (pulses < UINT64_MAX / nanosecondsPerSecond) {
        // The usual case, without 128-bit division.
        const std::uint64_t need = pulses * nanosecondsPerSecond - baseFraction_;
        const std::uint64_t after = need / hz_ + (need % hz_ != 0 ? 1 : 0);
        return after >= never - baseNs_ ? never : baseNs_ + after;
    }
    const unsigned __int128 need = static_cast<unsigned __int128>(pulses) * nanosecondsPerSecond - baseFraction_;
    const unsigned __int128 ns = baseNs_ + (need + hz_ - 1) / hz_;
    return ns >= never ? never : static_cast<std::uint64_t>(ns);
}
