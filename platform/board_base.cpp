#include "platform/board_base.h"

#include <charconv>
#include <system_error>

std::uint16_t boardOffset = 0;

namespace boardBase {

// from_chars, not strtoul: strtoul would take a sign and leading blanks. The
// bare PC reads base= before its C library has started, so the end is found
// without strlen.
bool parse(const char* text, std::uint16_t& base)
{
    int radix = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text += 2;
    }
    const char* end = text;
    while (*end != '\0') {
        ++end;
    }
    std::uint32_t value = 0;
    const auto [stop, error] = std::from_chars(text, end, value, radix);
    if (text == end || error != std::errc{} || stop != end) {
        return false;
    }
    if (value < lowest || value > highest || value % step != 0) {
        return false;
    }
    base = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace boardBase
