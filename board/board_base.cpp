#include "board/board_base.h"

#include "text/number.h"

namespace boardBase {

const char* refusal(std::string_view text, std::uint16_t& base)
{
    std::uint16_t value = 0;
    if (!parseNumberIn(text, lowest, highest, value) || value % step != 0) {
        return rule;
    }
    const unsigned last = value + span - 1u;
    for (const Reserved& device : reserved) {
        if (value <= device.last && last >= device.first) {
            return device.refusal;
        }
    }
    base = value;
    return nullptr;
}

}  // namespace boardBase
