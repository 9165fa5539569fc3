#pragma once

#include <time.h>

#include <cstdint>

// Says when the next frame is due, at most `perSecond` times a second. The
// coarse monotonic clock is read in a few nanoseconds, cheap enough to ask
// thousands of times between frames; its resolution of a few milliseconds
// only makes single frames come a little late.
class FrameClock {
public:
    explicit FrameClock(std::int64_t perSecond) : interval_(1'000'000'000 / perSecond) {}

    bool due()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        const std::int64_t ns = now.tv_sec * std::int64_t{1'000'000'000} + now.tv_nsec;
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
