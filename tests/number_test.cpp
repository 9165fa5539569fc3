#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "text/number.h"

namespace {

TEST(Number, OneGrammarForEveryNumber)
{
    struct Case {
        std::string_view text;
        std::uint64_t max;
        NumberParse result;
        std::uint64_t value;
    } const cases[] = {
        {"0", 255, NumberParse::ok, 0},
        {"65", 255, NumberParse::ok, 65},
        {"0x41", 255, NumberParse::ok, 0x41},
        {"0X5a", 255, NumberParse::ok, 0x5A},
        {"0xfF", 255, NumberParse::ok, 255},
        {"007", 255, NumberParse::ok, 7},
        {"0x0000FF", 255, NumberParse::ok, 255},
        {"0x0", 255, NumberParse::ok, 0},
        // The largest taken, and one past it.
        {"255", 255, NumberParse::ok, 255},
        {"256", 255, NumberParse::tooLarge, 0},
        {"0x100", 255, NumberParse::tooLarge, 0},
        {"4294967295", UINT32_MAX, NumberParse::ok, UINT32_MAX},
        {"4294967296", UINT32_MAX, NumberParse::tooLarge, 0},
        {"18446744073709551615", UINT64_MAX, NumberParse::ok, UINT64_MAX},
        {"0xFFFFFFFFFFFFFFFF", UINT64_MAX, NumberParse::ok, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, NumberParse::tooLarge, 0},
        {"0x10000000000000000", UINT64_MAX, NumberParse::tooLarge, 0},
        {"99999999999999999999999", UINT64_MAX, NumberParse::tooLarge, 0},
        // What is no number at all, however large, is bad.
        {"99999999999999999999999z", UINT64_MAX, NumberParse::bad, 0},
        {"", 255, NumberParse::bad, 0},
        {"0x", 255, NumberParse::bad, 0},
        {"0X", 255, NumberParse::bad, 0},
        {"x10", 255, NumberParse::bad, 0},
        {"0x0x1", 255, NumberParse::bad, 0},
        {"00x1", 255, NumberParse::bad, 0},
        {"0x4G", 255, NumberParse::bad, 0},
        {"12abc", 255, NumberParse::bad, 0},
        {"1a", 255, NumberParse::bad, 0},
        {"-1", 255, NumberParse::bad, 0},
        {"+1", 255, NumberParse::bad, 0},
        {"0x-1", 255, NumberParse::bad, 0},
        {"0x+1", 255, NumberParse::bad, 0},
        {" 5", 255, NumberParse::bad, 0},
        {"5 ", 255, NumberParse::bad, 0},
        {"\t5", 255, NumberParse::bad, 0},
        {"0x 5", 255, NumberParse::bad, 0},
        {"1.5", 255, NumberParse::bad, 0},
        {"280h", 0xFFFF, NumberParse::bad, 0},
        {"1e3", 0xFFFF, NumberParse::bad, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        std::uint64_t value = 12345;
        EXPECT_EQ(parseNumber(c.text, c.max, value), c.result);
        EXPECT_EQ(value, c.result == NumberParse::ok ? c.value : 12345u) << "a refusal leaves the value";
    }
}

TEST(Number, InARangeIntoANarrowType)
{
    std::uint16_t ms = 7;
    EXPECT_TRUE(parseNumberIn(std::string_view("1"), 1, 60000, ms));
    EXPECT_EQ(ms, 1);
    EXPECT_TRUE(parseNumberIn(std::string_view("60000"), 1, 60000, ms));
    EXPECT_EQ(ms, 60000);
    EXPECT_FALSE(parseNumberIn(std::string_view("0"), 1, 60000, ms));
    EXPECT_FALSE(parseNumberIn(std::string_view("60001"), 1, 60000, ms));
    // Past what the type holds, not cut down into it.
    EXPECT_FALSE(parseNumberIn(std::string_view("65537"), 1, 65535, ms));
    EXPECT_FALSE(parseNumberIn(std::string_view("x"), 1, 60000, ms));
    EXPECT_EQ(ms, 60000) << "a refusal leaves the value";

    std::uint8_t byte = 0;
    EXPECT_TRUE(parseNumberIn(std::string_view("0xFF"), 0, 0xFF, byte));
    EXPECT_EQ(byte, 0xFF);
}

std::string written(char* (*write)(char*, std::uint64_t, int), std::uint64_t value, int digits)
{
    char text[64];
    return std::string(text, write(text, value, digits));
}

TEST(Number, ShownInHexDecimalAndBits)
{
    EXPECT_EQ(written(writeHex, 0x41, 2), "0x41");
    EXPECT_EQ(written(writeHex, 0x0A, 2), "0x0A");
    EXPECT_EQ(written(writeHex, 0xABC, 2), "0xBC") << "the low digits only";
    EXPECT_EQ(written(writeHex, 0x304, 3), "0x304");
    EXPECT_EQ(written(writeHex, 0xBEEF, 4), "0xBEEF");
    EXPECT_EQ(written(writeHex, UINT64_MAX, 16), "0xFFFFFFFFFFFFFFFF");
    EXPECT_EQ(written(writeHexDigits, 0x1B, 2), "1B");

    EXPECT_EQ(written(writeDecimal, 0, 1), "0");
    EXPECT_EQ(written(writeDecimal, 65, 1), "65");
    EXPECT_EQ(written(writeDecimal, 2000, 9), "000002000");
    EXPECT_EQ(written(writeDecimal, 123456, 3), "123456") << "never cut";
    EXPECT_EQ(written(writeDecimal, 0, 3), "000");
    EXPECT_EQ(written(writeDecimal, UINT64_MAX, 1), "18446744073709551615");

    const struct {
        std::uint8_t byte;
        const char* bits;
    } bitCases[] = {{0x00, "00000000"}, {0x41, "01000001"}, {0x80, "10000000"}, {0x01, "00000001"}, {0xFF, "11111111"}};
    for (const auto& c : bitCases) {
        char text[8];
        EXPECT_EQ(std::string(text, writeBits(text, c.byte)), c.bits);
    }
}

}  // namespace
