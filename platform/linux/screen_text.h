#pragma once

#include <cstdint>
#include <string>

// The 80x25 cells as lines of text (UTF-8, the PC's glyphs), up to the last
// row that holds anything, each without its trailing blanks: what a program
// that ended left on the live screen, kept in the shell's scrollback once
// the terminal's own screen is back.
std::string screenText(const std::uint16_t* cells);
