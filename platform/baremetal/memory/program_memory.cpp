#include "platform/baremetal/memory/program_memory.h"

#include <cerrno>

// The break grows up from the image's end, mappings come down from the top
// of memory. Pages unmapped among the mappings are kept as free extents,
// in address order and merged with their neighbours, and mapped again
// before the mappings grow down; a free extent that reaches the lowest
// mapping goes back to the space the break can take.

namespace {

constexpr std::uintptr_t pageSize = 4096;

std::uintptr_t breakStart = 0;
std::uintptr_t currentBreak = 0;
std::uintptr_t mappedBottom = 0;
std::uintptr_t memoryTop = 0;

void ignoreChange(std::uintptr_t, std::uintptr_t, bool) {}
void (*pagesChanged)(std::uintptr_t from, std::uintptr_t to, bool usable) = ignoreChange;

struct Extent {
    std::uintptr_t start;
    std::uintptr_t end;
};

// More than a program's allocator leaves between its mappings; past it, a
// freed range that would need an extent of its own stays mapped.
constexpr int extentCapacity = 512;
Extent freeExtents[extentCapacity];
int extentCount = 0;

std::uintptr_t pageUp(std::uintptr_t address)
{
    return (address + pageSize - 1) & ~(pageSize - 1);
}

// Written as string instructions: this runs before the C library has
// chosen its memset and memcpy.
void clear(std::uintptr_t from, std::uintptr_t to)
{
    auto* at = reinterpret_cast<char*>(from);
    std::uintptr_t count = to - from;
    asm volatile("cld; rep stosb" : "+D"(at), "+c"(count) : "a"(0) : "memory");
}

void copy(std::uintptr_t to, std::uintptr_t from, std::uintptr_t count)
{
    auto* destination = reinterpret_cast<char*>(to);
    auto* source = reinterpret_cast<const char*>(from);
    asm volatile("cld; rep movsb" : "+D"(destination), "+S"(source), "+c"(count) : : "memory");
}

void removeExtent(int index)
{
    for (int i = index; i + 1 < extentCount; ++i) {
        freeExtents[i] = freeExtents[i + 1];
    }
    --extentCount;
}

// The lowest free extent, when it touches the lowest mapping, goes back
// below it.
void lowerMappingsGiveBack()
{
    while (extentCount > 0 && freeExtents[0].start <= mappedBottom) {
        if (freeExtents[0].end > mappedBottom) {
            mappedBottom = freeExtents[0].end;
        }
        removeExtent(0);
    }
}

// [start, end) free again; overlapping or touching extents merge.
void release(std::uintptr_t start, std::uintptr_t end)
{
    int at = 0;
    while (at < extentCount && freeExtents[at].end < start) {
        ++at;
    }
    int last = at;
    while (last < extentCount && freeExtents[last].start <= end) {
        start = freeExtents[last].start < start ? freeExtents[last].start : start;
        end = freeExtents[last].end > end ? freeExtents[last].end : end;
        ++last;
    }
    if (last == at && extentCount == extentCapacity) {
        return;
    }
    pagesChanged(start, end, false);
    if (last > at) {
        freeExtents[at] = {start, end};
        for (int i = at + 1; i < last; ++i) {
            removeExtent(at + 1);
        }
    } else {
        if (extentCount == extentCapacity) {
            return;
        }
        for (int i = extentCount; i > at; --i) {
            freeExtents[i] = freeExtents[i - 1];
        }
        freeExtents[at] = {start, end};
        ++extentCount;
    }
    lowerMappingsGiveBack();
}

// size bytes from the highest free extent that holds them, else from below
// the lowest mapping; 0 when neither can.
std::uintptr_t take(std::uintptr_t size)
{
    for (int i = extentCount - 1; i >= 0; --i) {
        Extent& extent = freeExtents[i];
        if (extent.end - extent.start >= size) {
            extent.end -= size;
            const std::uintptr_t address = extent.end;
            if (extent.start == extent.end) {
                removeExtent(i);
            }
            return address;
        }
    }
    if (size > mappedBottom - currentBreak) {
        return 0;
    }
    mappedBottom -= size;
    return mappedBottom;
}

// Whether [start, end) is free, in one extent; taken if so.
bool takeExactly(std::uintptr_t start, std::uintptr_t end)
{
    for (int i = 0; i < extentCount; ++i) {
        Extent& extent = freeExtents[i];
        if (extent.start <= start && end <= extent.end) {
            if (extent.start == start) {
                extent.start = end;
            } else if (extent.end == end) {
                extent.end = start;
            } else {
                if (extentCount == extentCapacity) {
                    return false;
                }
                const Extent above{end, extent.end};
                extent.end = start;
                for (int j = extentCount; j > i + 1; --j) {
                    freeExtents[j] = freeExtents[j - 1];
                }
                freeExtents[i + 1] = above;
                ++extentCount;
            }
            if (freeExtents[i].start == freeExtents[i].end) {
                removeExtent(i);
            }
            return true;
        }
    }
    return false;
}

}  // namespace

void takeMemory(std::uintptr_t lowest, std::uintptr_t top)
{
    breakStart = pageUp(lowest);
    currentBreak = breakStart;
    memoryTop = top & ~(pageSize - 1);
    mappedBottom = memoryTop;
    extentCount = 0;
}

void watchMemory(void (*changed)(std::uintptr_t from, std::uintptr_t to, bool usable))
{
    pagesChanged = changed;
}

bool anonymousMemory(std::uintptr_t address)
{
    return address >= breakStart && address < memoryTop;
}

std::uintptr_t moveBreak(std::uintptr_t wanted)
{
    if (wanted < breakStart || wanted > mappedBottom) {
        return currentBreak;
    }
    if (wanted > currentBreak) {
        pagesChanged(pageUp(currentBreak), pageUp(wanted), true);
        clear(currentBreak, wanted);
    } else if (pageUp(wanted) < pageUp(currentBreak)) {
        pagesChanged(pageUp(wanted), pageUp(currentBreak), false);
    }
    currentBreak = wanted;
    return currentBreak;
}

long mapAnonymous(std::uint32_t length)
{
    const std::uintptr_t size = pageUp(length);
    if (size == 0) {
        return -EINVAL;
    }
    const std::uintptr_t address = take(size);
    if (address == 0) {
        return -ENOMEM;
    }
    pagesChanged(address, address + size, true);
    clear(address, address + size);
    return static_cast<long>(address);
}

long unmap(std::uintptr_t address, std::uint32_t length)
{
    if ((address & (pageSize - 1)) != 0 || length == 0) {
        return -EINVAL;
    }
    std::uintptr_t start = address;
    std::uintptr_t end = address + pageUp(length);
    if (end < start) {
        return -EINVAL;
    }
    // Only the mappings' pages: the break and the image are not ours to free.
    start = start < mappedBottom ? mappedBottom : start;
    end = end > memoryTop ? memoryTop : end;
    if (start < end) {
        release(start, end);
    }
    return 0;
}

long remap(std::uintptr_t address, std::uint32_t oldLength, std::uint32_t newLength, bool mayMove)
{
    const std::uintptr_t oldSize = pageUp(oldLength);
    const std::uintptr_t newSize = pageUp(newLength);
    if ((address & (pageSize - 1)) != 0 || newSize == 0 || address < mappedBottom || address + oldSize > memoryTop) {
        return -EINVAL;
    }
    if (newSize <= oldSize) {
        if (newSize < oldSize) {
            release(address + newSize, address + oldSize);
        }
        return static_cast<long>(address);
    }
    if (takeExactly(address + oldSize, address + newSize)) {
        pagesChanged(address + oldSize, address + newSize, true);
        clear(address + oldSize, address + newSize);
        return static_cast<long>(address);
    }
    if (!mayMove) {
        return -ENOMEM;
    }
    const std::uintptr_t moved = take(newSize);
    if (moved == 0) {
        return -ENOMEM;
    }
    pagesChanged(moved, moved + newSize, true);
    copy(moved, address, oldSize);
    clear(moved + oldSize, moved + newSize);
    release(address, address + oldSize);
    return static_cast<long>(moved);
}
