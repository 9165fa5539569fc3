#pragma once

#include <string>
#include <string_view>

// A value from the command line or a file, in quotes for an error line:
// control characters and DEL are escaped (\t, \n, \r, \xNN), so whatever the
// value holds, the line stays one line and shows what was typed.
std::string quotedText(std::string_view text);
