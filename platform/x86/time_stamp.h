#pragma once

#include <cstdint>

// The processor's time-stamp counter: cycles (or a fixed rate) since reset.
inline std::uint64_t readTsc()
{
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    asm volatile("rdtsc" : "=a"(low), "=d"(high));
    return (std::uint64_t{high} << 32) | low;
}
