#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One line of an input script: from this virtual time on, the lines carry
// this byte.
struct ScriptStep {
    std::uint64_t timeNs;
    std::uint8_t value;
};

struct ParsedScript {
    std::vector<ScriptStep> steps;
    std::string error;  // "FILE:LINE: what is wrong"; empty when good
    bool unreadable = false;  // the error is the file's, not a line's
};

// Lines of "TIME VALUE": TIME as text/duration.h reads it ("1.5ms", "500 us",
// a bare 0), increasing from line to line; VALUE a byte, decimal or 0x
// hex. '#' starts a comment; blank lines are skipped.
ParsedScript parseInputScript(std::string_view text, std::string_view fileName);

// The same from a file; a file that cannot be read is "FILE: why". A
// script is text a person wrote: past maxScriptBytes it is refused, so a
// device that never ends (/dev/zero) is not read until memory runs out.
inline constexpr std::size_t maxScriptBytes = 64 * 1024;
ParsedScript loadInputScript(const std::string& path);
