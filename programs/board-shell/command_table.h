#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "programs/board-shell/shell_text.h"

// The shell's language as tables: a row per command form (its words, what
// it reads, what it does, its help), and a row per kind of argument (its
// name in messages, its range, where it goes in the command). The parser,
// the "missing X (range)" messages, help and completion are all made from
// them.

struct Command;
class ShellSession;

enum class Verb : std::uint8_t {
    nothing,  // a blank line or a comment
    dioWrite,
    dioSet,
    dioClear,
    dioToggle,
    dioOutputs,
    dioRead,
    dioInput,
    ppiMode,
    ppiRead,
    ppiWrite,
    ppiBitSet,
    ppiBitClear,
    ctrMode,
    ctrLoad,
    ctrRead,
    ctrLatch,
    ctrMode0,
    ctrStatus,
    portIn,
    portOut,
    wait,
    print,
    repeat,
    end,
    status,
    help,
    quit,
};

// What a reading command gives, and so how it is printed and how wide an
// expected value may be. Not a reading: the command may not be checked.
enum class Reading : std::uint8_t {
    none,
    level,  // 0 or 1
    byte,   // two hex digits and eight bits
    count,  // four hex digits
};

// The values a number may take, and how a message says them.
struct Range {
    std::uint32_t low;
    std::uint32_t high;
    const char* text;
};

// The kinds of argument a pattern holds.
enum class Slot : std::uint8_t {
    none,  // no more words: the pattern has ended
    value,
    count,
    times,
    line,
    channel,
    mode,
    address,
    port,
    directionA,
    directionB,
    directionC,
    time,
    text,
    topic,
};

// How a slot's word is read.
enum class SlotReading : std::uint8_t {
    number,  // within the slot's range
    choice,  // one of the slot's words, stored as its index
    time,    // a duration, its unit possibly a word of its own
    text,    // the rest of the line, as typed
    topic,   // a help group, or a command word that names one
};

struct SlotKind {
    Slot slot;
    const char* name;   // in messages: "missing line (0-7)"
    const char* usage;  // in help: "dio set N"
    SlotReading reading;
    Range range;                 // number: its values; choice: its word count
    const char* const* choices;  // choice: the words, in index order
    void (*store)(Command& command, std::uint32_t value);
};

// A word of a pattern: a keyword typed as it is, or a slot.
struct PatternWord {
    const char* keyword = nullptr;
    Slot slot = Slot::none;

    constexpr PatternWord() = default;
    constexpr PatternWord(const char* word) : keyword(word) {}
    constexpr PatternWord(Slot kind) : slot(kind) {}

    bool ends() const { return keyword == nullptr && slot == Slot::none; }
};

// "ppi mode A B C" is the longest pattern.
inline constexpr std::size_t maxPatternWords = 5;

// A reading's value, or 0 for a command that is not one.
using CommandRun = std::uint32_t (*)(ShellSession& session, const Command& command);

struct CommandForm {
    Verb verb;
    const char* group;  // the help group
    PatternWord pattern[maxPatternWords];
    Reading reading;
    CommandRun run;
    const char* does;  // one line of help
};

struct CommandGroup {
    const char* name;
    const char* title;  // before its command words in the overview; may be empty
    const char* notes;  // after the group's commands in `help GROUP`; lines end in '\n'
};

// `== V` is a range of one value.
struct Expectation {
    bool present = false;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};

// One line of the language parsed: its row and the values of its slots.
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

// The table's rows at most: the parser keeps a flag per row on its stack.
inline constexpr std::size_t maxCommandForms = 64;

extern const CommandForm commandForms[];
extern const std::size_t commandFormCount;
extern const CommandGroup commandGroups[];
extern const std::size_t commandGroupCount;

const SlotKind& slotKind(Slot slot);

// A form's word at `position`, or an ended part past its pattern.
inline const PatternWord& wordAt(const CommandForm& form, std::size_t position)
{
    static constexpr PatternWord ended{};
    return position < maxPatternWords ? form.pattern[position] : ended;
}

// The words a form's group is reached by: the first keyword that is not the
// group's own name ("write" in dio write V, "mode" in ctr N mode M).
const char* commandWord(const CommandForm& form);

// The group a word names: a group's name or a command's first word. Null
// when none.
const CommandGroup* groupNamed(std::string_view word);

// "a, b or c": `count` items given by `item(i)`, onto `out`.
template <typename Out, typename Item>
void appendList(Out& out, std::size_t count, Item item)
{
    for (std::size_t i = 0; i < count; ++i) {
        out.append(item(i)).append(i + 2 < count ? ", " : i + 2 == count ? " or " : "");
    }
}
