#pragma once

#include <cstdint>

// The memory the C library asks of the kernel: the program break, growing
// up from the first free page, and anonymous mappings taken from the top
// of memory down. Unmapped pages are mapped again later, as under Linux.
// Fresh memory reads zero. Each call returns what the kernel's would: an
// address, or a negative errno.
void takeMemory(std::uintptr_t lowest, std::uintptr_t top);

// Told of every range of pages handed to the program (usable) and taken
// back (not), so that a page unmapped is absent, as under Linux, until it
// is handed out again. Pages handed out are usable before they are cleared.
void watchMemory(void (*pagesChanged)(std::uintptr_t from, std::uintptr_t to, bool usable));

// Whether address lies in the program's anonymous memory: the break's and
// the mappings' pages, not the image's.
bool anonymousMemory(std::uintptr_t address);

// brk: the break moved to wanted where it fits; returns the break.
std::uintptr_t moveBreak(std::uintptr_t wanted);

// mmap2 of anonymous memory.
long mapAnonymous(std::uint32_t length);

// munmap: the pages among the mappings become free; others are left.
long unmap(std::uintptr_t address, std::uint32_t length);

// mremap: shrunk in place, grown in place where the pages after are free,
// else moved when mayMove (MREMAP_MAYMOVE).
long remap(std::uintptr_t address, std::uint32_t oldLength, std::uint32_t newLength, bool mayMove);
