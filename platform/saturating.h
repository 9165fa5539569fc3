#pragma once

#include <cstdint>

// Time arithmetic that stops at the largest count instead of wrapping: a
// wait too long for the clock to count lasts as long as the clock can
// count, never no time at all.
constexpr std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

constexpr std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}
