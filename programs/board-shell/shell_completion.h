#pragma once

#include <cstddef>

// The words that may follow the first `length` bytes of a line being typed,
// for completion: each one that begins with the line's last, unfinished
// word is given to `offer` (NUL-ended), in the table's order, once.
void completeLine(const char* line, std::size_t length, void (*offer)(const char* word, void* context), void* context);
