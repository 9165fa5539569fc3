#pragma once

#include <cstdint>
#include <string_view>

// How a terminal is sent the PC's glyphs: as UTF-8, or in a terminal that
// takes no UTF-8, the printable ASCII ones as they are and '?' for the rest.
enum class GlyphSet { utf8, ascii };

inline constexpr char asciiPlaceholder = '?';

// The glyph that code page 437, the PC's text-mode character set, shows for
// a character code. Codes 0x00 and 0xFF show nothing: a space.
std::string_view cp437Glyph(std::uint8_t code, GlyphSet set = GlyphSet::utf8);
