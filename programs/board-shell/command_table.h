#pragma once

#include <cstddef>
#include <cstdint>

// The shell's language as one table: a row per command form, from which the
// parser, `help` and completion are all made.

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

// A pattern's words: keywords in lower case, each argument an upper-case
// slot named after what it takes.
struct CommandForm {
    Verb verb;
    const char* group;    // the help group
    const char* pattern;  // "ctr CHANNEL mode MODE"
    const char* usage;    // as help shows it: "ctr N mode M"
    const char* does;     // one line of help
};

struct CommandGroup {
    const char* name;
    const char* title;  // one line in the overview
    const char* notes;  // after the group's commands in `help GROUP`; lines end in '\n'
};

// The table's rows at most: the parser keeps a flag per row on its stack.
inline constexpr std::size_t maxCommandForms = 64;

extern const CommandForm commandForms[];
extern const std::size_t commandFormCount;
extern const CommandGroup commandGroups[];
extern const std::size_t commandGroupCount;

// The group a word names: a group's name or a command's first word. Null
// when none.
const CommandGroup* groupNamed(const char* word, std::size_t length);
