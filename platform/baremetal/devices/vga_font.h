#pragma once

#include <cstdint>

// The 256 code page 437 glyphs, 8 pixels wide and 16 high: one byte a row,
// bit 7 the leftmost pixel. Generated at build time from a console font.
inline constexpr std::int32_t glyphWidth = 8;
inline constexpr std::int32_t glyphHeight = 16;
extern const std::uint8_t vgaFont[256][16];
