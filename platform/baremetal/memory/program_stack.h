#pragma once

#include <cstddef>
#include <cstdint>

// The program's stack, laid out as Linux lays out a new program's: argc,
// the arguments, an empty environment and the auxiliary vector the C
// library reads (its program headers, the page size, 16 random bytes for
// its stack guard). Returns where argc lies, the stack pointer to start at.
void* buildProgramStack(int argc, char** argv);

inline constexpr std::size_t programStackSize = 512 * 1024;

// Unmapped pages right under the stack: a stack that outgrows its size
// faults there rather than run on into the data and code below it. The
// program's code probes every page of a large frame (-fstack-clash-
// protection), so no frame steps over them; the library's frames are far
// smaller than the guard.
inline constexpr std::size_t stackGuardSize = 64 * 1024;
std::uintptr_t stackGuardStart();
std::uintptr_t stackBottom();  // the guard's end

// Bytes for getrandom and the stack guard, from the time-stamp counter
// stirred: unpredictable enough for a guard, no more.
void fillRandom(char* buffer, std::size_t count);
