#include "platform/baremetal/calls/program_pointers.h"

#include <linux/limits.h>

#include <cerrno>

#include "platform/baremetal/cpu/paging.h"

namespace {

bool programMay(const void* start, std::size_t size, bool write)
{
    const auto from = reinterpret_cast<std::uintptr_t>(start);
    if (size == 0) {
        return true;
    }
    if (from < programSpaceStart || from + size < from) {
        return false;
    }
    return pagesAllow(from, from + size, write);
}

}  // namespace

bool programMayRead(const void* start, std::size_t size)
{
    return programMay(start, size, false);
}

bool programMayWrite(void* start, std::size_t size)
{
    return programMay(start, size, true);
}

long programStringLength(const char* text, std::size_t most)
{
    // A page at a time: each byte read only once its page is known.
    std::size_t length = 0;
    while (length < most) {
        const auto at = reinterpret_cast<std::uintptr_t>(text + length);
        const std::size_t inPage = pageBytes - (at & (pageBytes - 1));
        if (!programMayRead(text + length, 1)) {
            return -EFAULT;
        }
        for (std::size_t i = 0; i < inPage && length < most; ++i, ++length) {
            if (text[length] == '\0') {
                return static_cast<long>(length);
            }
        }
    }
    return -ENAMETOOLONG;
}

long programPathLength(const char* path)
{
    return programStringLength(path, PATH_MAX);
}
