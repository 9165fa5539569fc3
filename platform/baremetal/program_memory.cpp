#include "platform/baremetal/program_memory.h"

#include <cerrno>

namespace {

constexpr std::uintptr_t pageSize = 4096;

std::uintptr_t breakStart = 0;
std::uintptr_t currentBreak = 0;
std::uintptr_t mappedBottom = 0;

std::uintptr_t pageUp(std::uintptr_t address)
{
    return (address + pageSize - 1) & ~(pageSize - 1);
}

// Written as a string instruction: this runs before the C library has
// chosen its memset.
void clear(std::uintptr_t from, std::uintptr_t to)
{
    auto* at = reinterpret_cast<char*>(from);
    std::uintptr_t count = to - from;
    asm volatile("cld; rep stosb" : "+D"(at), "+c"(count) : "a"(0) : "memory");
}

}  // namespace

void takeMemory(std::uintptr_t lowest, std::uintptr_t top)
{
    breakStart = pageUp(lowest);
    currentBreak = breakStart;
    mappedBottom = top & ~(pageSize - 1);
}

std::uintptr_t moveBreak(std::uintptr_t wanted)
{
    if (wanted < breakStart || wanted > mappedBottom) {
        return currentBreak;
    }
    if (wanted > currentBreak) {
        clear(currentBreak, wanted);
    }
    currentBreak = wanted;
    return currentBreak;
}

long mapAnonymous(std::uint32_t length)
{
    const std::uintptr_t size = pageUp(length);
    if (size == 0 || size > mappedBottom - currentBreak) {
        return -ENOMEM;
    }
    mappedBottom -= size;
    clear(mappedBottom, mappedBottom + size);
    return static_cast<long>(mappedBottom);
}
