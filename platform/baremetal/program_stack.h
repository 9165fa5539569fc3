#pragma once

#include <cstddef>
#include <cstdint>

// The program's stack, laid out as Linux lays out a new program's: argc,
// the arguments, an empty environment and the auxiliary vector the C
// library reads (its program headers, the page size, 16 random bytes for
// its stack guard). Returns where argc lies, the stack pointer to start at.
void* buildProgramStack(int argc, char** argv);

inline constexpr std::size_t programStackSize = 512 * 1024;

// Bytes for getrandom and the stack guard, from the time-stamp counter
// stirred: unpredictable enough for a guard, no more.
void fillRandom(char* buffer, std::size_t count);
