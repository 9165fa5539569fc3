#pragma once

#include <cstddef>

// How a byte of a file name or of a refused line is shown in an error line,
// so that text from outside never drives the terminal: a tab, line feed or
// carriage return as \t, \n, \r, other control characters and DEL as \xNN,
// every other byte as itself. Writes the spelling into `out` and gives its
// length (1 to 4).
std::size_t escapedByte(char byte, char (&out)[4]);
