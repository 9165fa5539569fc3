#include "text/number.h"

#include <charconv>
#include <system_error>

NumberParse parseNumber(std::string_view text, std::uint64_t max, std::uint64_t& value)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars, not strtoull: strtoull would skip blanks and take a sign.
    const char* const end = text.data() + text.size();
    std::uint64_t parsed = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, parsed, base);
    if (stop != end || error == std::errc::invalid_argument) {
        return NumberParse::bad;
    }
    if (error == std::errc::result_out_of_range || parsed > max) {
        return NumberParse::tooLarge;
    }
    value = parsed;
    return NumberParse::ok;
}

char* writeHexDigits(char* out, std::uint64_t value, int digits)
{
    constexpr char hexDigits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        *out++ = hexDigits[(value >> shift) & 0xF];
    }
    return out;
}

char* writeHex(char* out, std::uint64_t value, int digits)
{
    *out++ = '0';
    *out++ = 'x';
    return writeHexDigits(out, value, digits);
}

char* writeDecimal(char* out, std::uint64_t value, int digits)
{
    char number[longestDecimal];
    const char* const end = std::to_chars(number, number + sizeof number, value).ptr;
    for (auto length = static_cast<int>(end - number); length < digits; ++length) {
        *out++ = '0';
    }
    for (const char* at = number; at != end; ++at) {
        *out++ = *at;
    }
    return out;
}

char* writeBits(char* out, std::uint8_t byte)
{
    for (int bit = 7; bit >= 0; --bit) {
        *out++ = ((byte >> bit) & 1) != 0 ? '1' : '0';
    }
    return out;
}
