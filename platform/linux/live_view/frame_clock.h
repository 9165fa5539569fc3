#pragma once

#include <cstdint>

#include "platform/linux/host_clock/host_clock.h"

// Says when the next frame is due, at most `perSecond` times a second. The
// coarse monotonic clock is read in a few nanoseconds, cheap enough to ask
// thousands of times between frames; its resolution of a few milliseconds
// only makes single frames come a little late.
class FrameClock {
public:
    explicit FrameClock(std::int64_t perSecond) : interval_(1'000'000'000 / perSecond) {}

    bool due()
    {
        const auto ns = static_cast<std::int64_t>(coarseMonotonicNs());
        if (ns < next_) {
            return false;
        }
        // On a fixed grid while the caller keeps up, so the clock's coarse
        // steps do not add up; from now on when it fell a frame behind.
        next_ = ns - next_ < interval_ ? next_ + interval_ : ns + interval_;
        return true;
    }

private:
    std::int64_t interval_;
    std::int64_t next_ = 0;
};
