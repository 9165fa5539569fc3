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
    // The read's own reason: a directory opens, and only its read fails.
    const int error = std::ferror(file) != 0 ? errno : 0;
    const bool tooLong = error == 0 && length == size && std::fgetc(file) != EOF;
    std::fclose(file);
    if (error != 0) {
        return {0, std::strerror(error), false};
    }
    if (tooLong) {
        return {0, "too long", false, true};
    }
    return {length, nullptr, false};
}
