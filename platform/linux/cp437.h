#pragma once

#include <cstdint>
#include <string_view>

// The glyph that code page 437, the PC's text-mode character set, shows for
// a character code, as UTF-8. Codes 0x00 and 0xFF show nothing: a space.
std::string_view cp437Glyph(std::uint8_t code);
