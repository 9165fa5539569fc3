#pragma once

#include <cstdint>

// The memory the C library asks of the kernel: the program break, growing
// up from the first free page, and anonymous mappings taken from the top
// of memory down. Fresh memory reads zero, as under Linux.
void takeMemory(std::uintptr_t lowest, std::uintptr_t top);

// brk: the break moved to wanted where it fits; returns the break.
std::uintptr_t moveBreak(std::uintptr_t wanted);

// mmap2 of anonymous memory: the address, or a negative errno. Mappings are
// never given back (munmap succeeds and keeps them).
long mapAnonymous(std::uint32_t length);
