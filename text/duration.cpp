#include "text/duration.h"

namespace {

struct TimeUnit {
    const char* name;
    std::size_t length;
    std::uint64_t nanoseconds;
};

constexpr TimeUnit timeUnits[] = {
    {"ns", 2, 1},
    {"us", 2, 1000},
    {"ms", 2, 1000000},
    {"s", 1, 1000000000},
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool sameText(const char* text, std::size_t length, const TimeUnit& unit)
{
    if (length != unit.length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != unit.name[i]) {
            return false;
        }
    }
    return true;
}

// The number's length: digits with at most one point among or after them.
std::size_t numberLength(const char* text, std::size_t length)
{
    std::size_t i = 0;
    bool point = false;
    while (i < length && (isDigit(text[i]) || (text[i] == '.' && !point))) {
        point = point || text[i] == '.';
        ++i;
    }
    return i;
}

}  // namespace

bool isDurationNumber(const char* text, std::size_t length)
{
    std::size_t digits = 0;
    for (std::size_t i = 0; i < length; ++i) {
        digits += isDigit(text[i]) ? 1 : 0;
    }
    return digits > 0 && numberLength(text, length) == length;
}

DurationParse parseDuration(const char* text, std::size_t length, std::uint64_t& nanoseconds)
{
    const std::size_t number = numberLength(text, length);
    if (!isDurationNumber(text, number)) {
        return DurationParse::bad;
    }
    std::size_t unitStart = number;
    while (unitStart < length && isBlank(text[unitStart])) {
        ++unitStart;
    }
    if (unitStart == length) {
        bool zero = true;
        for (std::size_t i = 0; i < number; ++i) {
            zero = zero && (text[i] == '0' || text[i] == '.');
        }
        if (zero) {
            nanoseconds = 0;
            return DurationParse::ok;
        }
        return DurationParse::noUnit;
    }
    const TimeUnit* unit = nullptr;
    for (const TimeUnit& candidate : timeUnits) {
        if (sameText(text + unitStart, length - unitStart, candidate)) {
            unit = &candidate;
        }
    }
    if (unit == nullptr) {
        // "1.5.2ms" stops the number at the second point: not a unit, and
        // not a number either.
        return text[number] == '.' ? DurationParse::bad : DurationParse::badUnit;
    }
    std::uint64_t total = 0;
    std::size_t i = 0;
    for (; i < number && text[i] != '.'; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        if (total > (longestDurationNs - digit) / 10) {
            return DurationParse::tooLong;
        }
        total = total * 10 + digit;
    }
    if (total > longestDurationNs / unit->nanoseconds) {
        return DurationParse::tooLong;
    }
    total *= unit->nanoseconds;
    // Each unit is a power of ten, so every fraction digit is exact until the
    // place falls below a nanosecond.
    std::uint64_t place = unit->nanoseconds;
    for (++i; i < number; ++i) {
        place /= 10;
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        if (digit != 0 && place == 0) {
            return DurationParse::tooFine;
        }
        if (digit * place > longestDurationNs - total) {
            return DurationParse::tooLong;
        }
        total += digit * place;
    }
    nanoseconds = total;
    return DurationParse::ok;
}

const char* durationProblem(DurationParse result)
{
    switch (result) {
    case DurationParse::ok:
        return "";
    case DurationParse::noUnit:
        return "needs a unit (ns, us, ms or s)";
    case DurationParse::badUnit:
        return "has no unit of ns, us, ms or s";
    case DurationParse::tooFine:
        return "is finer than 1 ns";
    case DurationParse::tooLong:
        return "is longer than 584 years, the longest time there is";
    case DurationParse::bad:
        break;
    }
    return "is not a time (such as 1.5ms, 500 us or 2 s)";
}
