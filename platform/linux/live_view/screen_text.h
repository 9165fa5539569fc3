#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/live_view/cp437.h"

// The 80x25 cells as lines of text (the PC's glyphs as `glyphs` says), up
// to the last row that holds anything, each without its trailing blanks:
// what a program that ended left on the live screen, kept in the shell's
// scrollback once the terminal's own screen is back.
std::string screenText(const std::uint16_t* cells, GlyphSet glyphs);
