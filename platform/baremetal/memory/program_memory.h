#pragma once

#include <cstdint>

// The memory the C library asks of the kernel: the program break, growing
// up from the first free page, and anonymous mappings taken from the top
// of memory down. Unmapped pages are mapped again later, as under Linux.
// Fresh memory reads zero. Each call returns what the kernel's would: an
// address, or a negative errno.
void takeMemory(std::uintptr_t lowest, std::uintptr_t top);

// brk: the break moved to wanted where it fits; returns the break.
std::uintptr_t moveBreak(std::uintptr_t wanted);

// mmap2 of anonymous memory.
long mapAnonymous(std::uint32_t length);

// munmap: the pages among the mappings become free; others are left.
long unmap(std::uintptr_t address, std::uint32_t length);

// mremap: shrunk in place, grown in place where the pages after are free,
// else moved when mayMove (MREMAP_MAYMOVE).
long remap(std::uintptr_t address, std::uint32_t oldLength, std::uint32_t newLength, bool mayMove);
