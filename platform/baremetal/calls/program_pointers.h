#pragma once

#include <cstddef>
#include <cstdint>

// Every pointer a system call reads or writes for the program is checked
// here first, as Linux's copy_from_user and copy_to_user check theirs:
// within the program's space (above the first MiB, where Linux maps
// nothing of a program's either), on present pages, and writable where the
// call writes. A call given anything else answers EFAULT, never faults.
// An empty range is always fine, as under Linux.
bool programMayRead(const void* start, std::size_t size);
bool programMayWrite(void* start, std::size_t size);

// The length of the program's string at text, without its end: -EFAULT
// where a byte of it or its end is not the program's to read,
// -ENAMETOOLONG where no end comes within most bytes.
long programStringLength(const char* text, std::size_t most);

// The same for a path: Linux's PATH_MAX.
long programPathLength(const char* path);
