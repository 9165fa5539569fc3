#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How a byte of a file name or of a refused line is shown in an error line,
// so that text from outside never drives the terminal: a tab, line feed or
// carriage return as \t, \n, \r, other control characters and DEL as \xNN,
// every other byte as itself. Writes the spelling into `out` and gives its
// length (1 to 4).
std::size_t escapedByte(char byte, char (&out)[4]);

// `text` with every byte spelled as above.
std::string escapedText(std::string_view text);

// The same in single quotes, as an error line names a file or shows a
// refused value: 'a\x1Bb'.
std::string quotedText(std::string_view text);
