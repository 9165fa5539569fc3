#pragma once

#include <cstdint>

// Paging on, each address mapped to itself as before, but with the faults
// a Linux program meets: the lowest 64 KiB are absent (a null pointer
// faults), so are the guard pages under the program's stack, the image's
// code and read-only data are read-only (for the privilege level the
// program runs at too), and nothing is mapped past the memory (from 0 to
// memoryTop) and the loader's framebuffer (from framebufferStart to
// framebufferEnd; an empty range for none). Returns false, having changed
// nothing, when the image lies beyond the pages that can be mapped one by
// one.
bool startPaging(std::uint64_t memoryTop, std::uint64_t framebufferStart, std::uint64_t framebufferEnd);

// The lowest 64 KiB, absent as under Linux (its vm.mmap_min_addr): below
// this an address is a null pointer with an offset, a structure's member.
// Nothing of the PC's there is read once the program has started.
inline constexpr std::uintptr_t nullRegion = 64 * 1024;
