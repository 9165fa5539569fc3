#pragma once

#include <cstddef>
#include <string_view>

#include "programs/board-shell/command_table.h"

// A line of the shell's language cut into words, for the parser and for
// completion alike.

using Word = std::string_view;

// The longest command has five words (ctr 0 latch in LO..HI); a few more
// still get "unexpected" naming the word, and past these the line is refused
// naming the first word beyond.
constexpr std::size_t maxWords = 8;

// The line's words up to a comment (a word beginning with #): the first
// `max` into `words`, and how many there are.
struct Words {
    Word words[maxWords + 1];
    std::size_t count = 0;
    const char* contentEnd = nullptr;  // after the last word
};

void splitWords(const char* line, std::size_t length, Words& split);

inline bool isKeyword(const PatternWord& part, Word word)
{
    return part.keyword != nullptr && word == part.keyword;
}
