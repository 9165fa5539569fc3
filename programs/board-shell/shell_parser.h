#pragma once

#include <cstddef>
#include <cstdint>

#include "programs/board-shell/command_table.h"
#include "programs/board-shell/shell_text.h"

// One line of the shell's language parsed into a command, or refused with one
// line naming the word that is wrong. Parsing touches nothing.

// A number is decimal or hex after 0x, at most 32 bits. `#` at the start of a
// word begins a comment, in `print` as well. A control character other than
// a tab (or a carriage return ending the line) refuses the line, naming its
// column.
bool parseLine(const char* line, std::size_t length, Command& command, TextLine& error);

// The hosts wait in whole microseconds: a wait is never shorter than asked.
inline std::uint64_t waitedMicroseconds(std::uint64_t nanoseconds)
{
    return nanoseconds / 1000 + (nanoseconds % 1000 != 0 ? 1 : 0);
}
