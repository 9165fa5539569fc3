#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "text/duration.h"

namespace {

struct DurationCase {
    std::string_view text;
    DurationParse result;
    std::uint64_t nanoseconds;
};

TEST(Duration, OneGrammarForEveryTime)
{
    const DurationCase cases[] = {
        {"500ns", DurationParse::ok, 500},
        {"500 us", DurationParse::ok, 500000},
        {"1.5ms", DurationParse::ok, 1500000},
        {"2 s", DurationParse::ok, 2000000000},
        {"2\ts", DurationParse::ok, 2000000000},
        {"0.000000001s", DurationParse::ok, 1},
        {"0.25us", DurationParse::ok, 250},
        {"1.50ns", DurationParse::tooFine, 0},
        {"1.00ns", DurationParse::ok, 1},
        {"0", DurationParse::ok, 0},
        {"0.0", DurationParse::ok, 0},
        {"0ns", DurationParse::ok, 0},
        // The longest time exactly, and one past it.
        {"18446744073709551615ns", DurationParse::ok, UINT64_MAX},
        {"18446744073709551616ns", DurationParse::tooLong, 0},
        {"18446744073.709551615s", DurationParse::ok, UINT64_MAX},
        {"18446744073.709551616s", DurationParse::tooLong, 0},
        {"18446744074s", DurationParse::tooLong, 0},
        {"99999999999999999999999s", DurationParse::tooLong, 0},
        {"1.0000000001s", DurationParse::tooFine, 0},
        {"150", DurationParse::noUnit, 0},
        {"1.5", DurationParse::noUnit, 0},
        {"2min", DurationParse::badUnit, 0},
        {"2 S", DurationParse::badUnit, 0},
        {"2 ms x", DurationParse::badUnit, 0},
        {"-1us", DurationParse::bad, 0},
        {"+1us", DurationParse::bad, 0},
        {"1.5.2ms", DurationParse::bad, 0},
        {"ms", DurationParse::bad, 0},
        {".", DurationParse::bad, 0},
        {"", DurationParse::bad, 0},
        {"0x10us", DurationParse::badUnit, 0},
    };
    for (const DurationCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint64_t ns = 12345;
        EXPECT_EQ(parseDuration(c.text.data(), c.text.size(), ns), c.result);
        EXPECT_EQ(ns, c.result == DurationParse::ok ? c.nanoseconds : 12345u) << "a refusal leaves the value";
    }
}

TEST(Duration, NumberAloneTakesTheNextWordAsItsUnit)
{
    EXPECT_TRUE(isDurationNumber("500", 3));
    EXPECT_TRUE(isDurationNumber("1.5", 3));
    EXPECT_FALSE(isDurationNumber("500us", 5));
    EXPECT_FALSE(isDurationNumber(".", 1));
    EXPECT_FALSE(isDurationNumber("1.2.3", 5));
    EXPECT_FALSE(isDurationNumber("", 0));
}

}  // namespace
