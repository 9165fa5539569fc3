#pragma once

#include <cstddef>
#include <cstdint>

// A time as a person writes it, the one grammar for every program: a whole
// or decimal number, then ns, us, ms or s, with or without blanks between:
// "1.5ms", "500 us", "2 s". A bare 0 needs no unit. Plain bytes and
// <cstdint> only, so the bare PC's programs use it too.

enum class DurationParse : std::uint8_t {
    ok,
    bad,       // not a number, or a number with a sign or two points
    noUnit,    // a number other than 0 with nothing after it
    badUnit,   // something after the number that is not a unit
    tooFine,   // a fraction of a nanosecond
    tooLong,   // more nanoseconds than 64 bits hold
};

// The longest time: 2^64-1 ns, about 584 years. A virtual clock in 64-bit
// nanoseconds reaches no further.
inline constexpr std::uint64_t longestDurationNs = UINT64_MAX;

// How an error line shows the grammar.
inline constexpr const char durationExamples[] = "such as 1.5ms, 500 us or 2 s";

// What is wrong with a refused time, to follow it in an error line:
// "time '10' needs a unit (ns, us, ms or s)". Empty for ok.
const char* durationProblem(DurationParse result);

// `text` is the whole time, from the number's first character to the unit's
// last; blanks (space or tab) may sit between the two.
DurationParse parseDuration(const char* text, std::size_t length, std::uint64_t& nanoseconds);

// True when `text` is a number alone (digits and at most one point), so that
// a caller splitting on blanks takes the next word as the unit.
bool isDurationNumber(const char* text, std::size_t length);

