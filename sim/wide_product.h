#pragma once

#include <cstdint>

// A 64-bit count times a 32-bit rate, plus a 64-bit remainder, divided by a
// 32-bit divisor: the counter clock's arithmetic over a long stretch, past
// 64 bits but within 96, in plain 64-bit steps (a 32-bit PC has no 128-bit
// integers).
struct WideProduct {
    std::uint64_t high;  // the value is high * 2^32 + low
    std::uint32_t low;
};

// a * b + c, exact: at most (2^64 - 1) * (2^32 - 1) + 2^64 - 1 < 2^96.
constexpr WideProduct multiplyAdd(std::uint64_t a, std::uint32_t b, std::uint64_t c)
{
    const std::uint64_t lowProduct = (a & 0xFFFFFFFF) * b;
    const std::uint64_t highProduct = (a >> 32) * b;
    const std::uint64_t low = (lowProduct & 0xFFFFFFFF) + (c & 0xFFFFFFFF);
    return {highProduct + (lowProduct >> 32) + (c >> 32) + (low >> 32), static_cast<std::uint32_t>(low)};
}

struct WideQuotient {
    std::uint64_t quotient;  // UINT64_MAX when the true one is wider
    std::uint32_t remainder;
};

// value / divisor by long division in two steps of 64 bits; divisor > 0.
constexpr WideQuotient divide(WideProduct value, std::uint32_t divisor)
{
    const std::uint64_t highQuotient = value.high / divisor;
    const std::uint64_t rest = (value.high % divisor) << 32 | value.low;
    const auto remainder = static_cast<std::uint32_t>(rest % divisor);
    if (highQuotient > 0xFFFFFFFF) {
        return {UINT64_MAX, remainder};
    }
    return {highQuotient << 32 | rest / divisor, remainder};
}

static_assert(divide(multiplyAdd(UINT64_MAX, 1000000000, 999999999), 1000000000).quotient == UINT64_MAX);
static_assert(divide(multiplyAdd(UINT64_MAX, 1000000000, 999999999), 1000000000).remainder == 999999999);
static_assert(divide(multiplyAdd(0x123456789ABCDEF0, 10000000, 12345), 1000000000).quotient
              == 0x123456789ABCDEF0 / 100);
