#include "sim/counter_clock.h"

#include <algorithm>

#include "sim/wide_product.h"

namespace {

constexpr std::uint32_t nanosecondsPerSecond = 1000000000;

}  // namespace

void CounterClock::setRate(std::uint64_t nowNs, std::uint32_t hertz)
{
    // The pulses so far are kept at the old rate.
    const WideQuotient scaled = divide(multiplyAdd(nowNs - baseNs_, hz_, baseFraction_), nanosecondsPerSecond);
    baseClocks_ += scaled.quotient;
    baseFraction_ = scaled.remainder;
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
    return baseClocks_ + divide(multiplyAdd(elapsed, hz_, baseFraction_), nanosecondsPerSecond).quotient;
}

std::uint64_t CounterClock::pulseTimeNs(std::uint64_t pulse, std::uint64_t never) const
{
    if (hz_ == 0) {
        return never;
    }
    const std::uint64_t pulses = pulse - baseClocks_;
    if (pulses < UINT64_MAX / nanosecondsPerSecond) {
        // The usual case, in 64 bits.
        const std::uint64_t need = pulses * nanosecondsPerSecond - baseFraction_;
        const std::uint64_t after = need / hz_ + (need % hz_ != 0 ? 1 : 0);
        return after >= never - baseNs_ ? never : baseNs_ + after;
    }
    // pulses * 1e9 - baseFraction_ ns of clock, rounded up to whole ns;
    // pulses is large here, so the first of them pays for the fraction.
    const std::uint64_t after =
        divide(multiplyAdd(pulses - 1, nanosecondsPerSecond, nanosecondsPerSecond - baseFraction_ + hz_ - 1), hz_)
            .quotient;
    return after >= never - baseNs_ ? never : baseNs_ + after;
}
