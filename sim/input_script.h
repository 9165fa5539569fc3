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

// What a line's VALUE may be, and how an error line says so.
struct ScriptValues {
    std::uint8_t most;
    const char* what;
};
inline constexpr ScriptValues scriptBytes{0xFF, "a byte (0-255 or 0x00-0xFF)"};
inline constexpr ScriptValues scriptLevels{1, "a GATE level, 0 or 1"};

// Lines of "TIME VALUE": TIME as text/duration.h reads it ("1.5ms", "500 us",
// a bare 0), increasing from line to line; VALUE a number up to
// values.most, decimal or 0x hex. '#' starts a comment; blank lines are
// skipped.
ParsedScript parseInputScript(std::string_view text, std::string_view fileName, ScriptValues values = scriptBytes);

// The same from a file; a file that cannot be read is "FILE: cannot read:
// why". A
// script is text a person wrote: past maxScriptBytes it is refused, so a
// device that never ends (/dev/zero) is not read until memory runs out.
inline constexpr std::size_t maxScriptBytes = 64 * 1024;
ParsedScript loadInputScript(const std::string& path, ScriptValues values = scriptBytes);
