#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/runtime.h"

// Text files, on every host the C library's own: under Linux the file
// system, on the bare PC the files of the boot medium.

TextFile readTextFile(const char* path, char* text, std::size_t size)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return {0, std::strerror(errno), false};
    }
    const std::size_t length = std::fread(text, 1, size, file);
    const bool failed = std::ferror(file) != 0;
    const bool tooLong = !failed && length == size && std::fgetc(file) != EOF;
    std::fclose(file);
    if (failed) {
        return {0, "read failed", false};
    }
    if (tooLong) {
        return {0, "too long", false};
    }
    return {length, nullptr, false};
}
