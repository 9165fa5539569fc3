#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

// Whole numbers as people write them, the one grammar for every program's
// options, scripts and shell lines: decimal digits, or 0x (or 0X) and hex
// digits in either case. Leading zeros are fine; a sign, a blank or
// anything after the digits is not. No call into the C library, so the bare
// PC reads its boot line with it before that library has started.

enum class NumberParse : std::uint8_t {
    ok,
    bad,       // not a number in that grammar
    tooLarge,  // a number, larger than the caller takes
};

// All of `text` as a number from 0 to `max`; `value` is left as it was
// unless ok.
NumberParse parseNumber(std::string_view text, std::uint64_t max, std::uint64_t& value);

// True when all of `text` is a number from `low` to `high`, put in `value`;
// else false with `value` left as it was.
template <std::unsigned_integral Number>
bool parseNumberIn(std::string_view text, std::type_identity_t<Number> low, std::type_identity_t<Number> high,
                   Number& value)
{
    std::uint64_t parsed = 0;
    if (parseNumber(text, high, parsed) != NumberParse::ok || parsed < low) {
        return false;
    }
    value = static_cast<Number>(parsed);
    return true;
}

// How every program shows numbers. Each writes at `out` and gives the end
// of what it wrote; none writes a terminating NUL.

// Exactly `digits` upper-case hex digits, the low ones of `value`: "41".
char* writeHexDigits(char* out, std::uint64_t value, int digits);

// "0x41": 0x and exactly `digits` hex digits (2 + digits chars).
char* writeHex(char* out, std::uint64_t value, int digits);

// "65"; with `digits`, zero-filled to at least that many ("000002000").
// At most 20 chars, or `digits` when more.
inline constexpr std::size_t longestDecimal = 20;
char* writeDecimal(char* out, std::uint64_t value, int digits = 1);

// "01000001": the byte's eight bits, bit 7 first, as a row of pins is read.
char* writeBits(char* out, std::uint8_t byte);
