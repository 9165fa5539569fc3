#include "platform/board_base.h"
#include "platform/runtime.h"

#include <string_view>

#include "text/number.h"

std::uint16_t boardOffset = 0;

// Both hosts set the base through useBoardBase; programs ask runtime.h.
std::uint16_t boardBaseAddress()
{
    return chosenBoardBase();
}

namespace boardBase {

// The bare PC reads base= before its C library has started, so the end is
// found without strlen.
bool parse(const char* text, std::uint16_t& base)
{
    const char* end = text;
    while (*end != '\0') {
        ++end;
    }
    std::uint16_t value = 0;
    if (!parseNumberIn(std::string_view(text, static_cast<std::size_t>(end - text)), lowest, highest, value)
        || value % step != 0) {
        return false;
    }
    base = value;
    return true;
}

}  // namespace boardBase
