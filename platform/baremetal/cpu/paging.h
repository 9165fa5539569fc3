#pragma once

#include <cstddef>
#include <cstdint>

// Paging on, each address mapped to itself as before, but with the faults
// a Linux program meets: the lowest MiB is absent (a null pointer faults,
// and so does any address below the image, where Linux maps nothing) but
// for the text screen's buffer, so are the guard pages under the program's
// stack, the image's
// code and read-only data are read-only (for the privilege level the
// program runs at too), and nothing is mapped past the memory (from 0 to
// memoryTop) and the loader's framebuffer (from framebufferStart to
// framebufferEnd; an empty range for none). Returns false, having changed
// nothing, when the image lies beyond the pages that can be mapped one by
// one.
bool startPaging(std::uint64_t memoryTop, std::uint64_t framebufferStart, std::uint64_t framebufferEnd);

// The pages that hold [start, start + size), read-only from now on, and
// the layer's: no call of the program's changes them. The page directory
// and tables are, once paging is on.
void makeReadOnly(const void* start, std::size_t size);

// True when every page that meets [from, to) is present, and writable
// when write.
bool pagesAllow(std::uintptr_t from, std::uintptr_t to, bool write);

inline constexpr std::size_t pageBytes = 4096;

// What the program may do with its pages, as mprotect and munmap set it:
// nothing (the pages stay its own, PROT_NONE), read, read and write; or
// unmapped, gone. Pages of the memory handed out whole are split into
// small ones on the first change; false when no page table is left for
// that, and nothing changed.
enum class PageAccess : std::uint8_t { unmapped, none, read, readWrite };
bool setPageAccess(std::uintptr_t from, std::uintptr_t to, PageAccess access);

// True when every page of [from, to) is mapped, whatever the program may
// do with it.
bool pagesMapped(std::uintptr_t from, std::uintptr_t to);

// Where the program's space starts: the image's load address, below which
// a Linux program has nothing (the text screen's buffer is the layer's).
inline constexpr std::uintptr_t programSpaceStart = 0x100000;

// The lowest 64 KiB, absent as under Linux (its vm.mmap_min_addr): below
// this an address is a null pointer with an offset, a structure's member.
// Nothing of the PC's there is read once the program has started.
inline constexpr std::uintptr_t nullRegion = 64 * 1024;
