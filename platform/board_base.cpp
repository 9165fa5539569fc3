#include "platform/board_base.h"

std::uint16_t boardOffset = 0;

namespace boardBase {

// By hand rather than strtoul: the bare PC has no C library, and strtoul
// would take a sign and leading blanks.
bool parse(const char* text, std::uint16_t& base)
{
    unsigned radix = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text += 2;
    }
    if (*text == '\0') {
        return false;
    }
    std::uint32_t value = 0;
    for (; *text != '\0'; ++text) {
        const char c = *text;
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (radix == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (radix == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        value = value * radix + digit;
        if (value > highest) {
            return false;
        }
    }
    if (value < lowest || value % step != 0) {
        return false;
    }
    base = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace boardBase
