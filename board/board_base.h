#pragma once

#include <cstdint>
#include <string_view>

#include "board/ports.h"

// Where the board's jumpers may put its twelve ports on the bus, one rule
// for every host. The drivers always use the register map of ports.h, the
// board at its default base; each host moves every access by the same
// distance in its port operations.
namespace boardBase {

inline constexpr std::uint16_t standard = ports::boardFirst;  // 0x300, as boards ship
inline constexpr std::uint16_t span = ports::boardLast - ports::boardFirst + 1;
// An ISA board decodes 10 address lines, so the last port is at most 0x3FF;
// below 0x100 are the PC's own devices. The jumpers set lines A2 and up.
inline constexpr std::uint16_t lowest = 0x100;
inline constexpr std::uint16_t highest = 0x400 - span;  // 0x3F4
inline constexpr std::uint16_t step = 4;
// As an error line says what a base may be.
inline constexpr const char* rule = "a multiple of 4 from 0x100 to 0x3F4";
static_assert(lowest == 0x100 && highest == 0x3F4 && step == 4, "say the new range in rule");

// Devices every PC host drives itself in that range: a board there would
// answer in their place (a mode word in COM1's line control register
// silences it).
struct Reserved {
    std::uint16_t first;
    std::uint16_t last;
    const char* refusal;  // as an error line says it
};
inline constexpr Reserved reserved[] = {
    {0x3B0, 0x3DF, "its ports would overlap the display adapter's (0x3B0-0x3DF)"},
    {0x3F8, 0x3FF, "its ports would overlap COM1 (0x3F8-0x3FF)"},
};

// Why ADDR, as given on a command line (0x hex, 0x280, or decimal, 640), is
// not a base the board may be jumpered to: rule, or a reserved range's
// refusal. nullptr when it is one, put in base; base is left as it was
// otherwise. Text the bare PC's start-up can give before its C library runs.
const char* refusal(std::string_view text, std::uint16_t& base);

}  // namespace boardBase
