#pragma once

#include <cstddef>
#include <cstdint>

#include "programs/board-shell/command_table.h"
#include "programs/board-shell/shell_text.h"

// One line of the shell's language parsed into a command, or refused with one
// line naming the word that is wrong. Parsing touches nothing.

// `== V` is a range of one value.
struct Expectation {
    bool present = false;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};

struct Command {
    Verb verb = Verb::nothing;
    const CommandForm* form = nullptr;  // the table's row; null for nothing
    std::uint32_t value = 0;    // dio write, ppi write, ctr load, out, repeat
    std::uint16_t address = 0;  // in, out: within the board's 0x300-0x30B
    std::uint8_t line = 0;      // dio set/clear/toggle/input, ppi bit: 0-7
    std::uint8_t port = 0;      // ppi read/write: 0 A, 1 B, 2 C
    std::uint8_t channel = 0;   // ctr: 0-2
    std::uint8_t mode = 0;      // ctr mode: 0-5
    bool portIn[3] = {};        // ppi mode: A, B, C; true for in
    std::uint8_t portUse[2] = {};  // ppi mode: A, B as ppiHandshake::PortUse
    std::uint64_t nanoseconds = 0;  // wait
    // print's text, help's group: pointing into the parsed line.
    const char* text = nullptr;
    std::size_t textLength = 0;
    Expectation expectation;
    // The command's words as typed, without the expectation, for messages.
    TextLine words;

    Reading reading() const { return form == nullptr ? Reading::none : form->reading; }
};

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

// The words that may follow the first `length` bytes of a line being typed,
// for completion: each one that begins with the line's last, unfinished
// word is given to `offer` (NUL-ended), in the table's order, once.
void completeLine(const char* line, std::size_t length, void (*offer)(const char* word, void* context), void* context);
