#include "text/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

WholeFile readWholeFile(const char* path, std::size_t most)
{
    WholeFile file;
    std::FILE* stream = std::fopen(path, "rb");
    if (stream == nullptr) {
        file.error = std::strerror(errno);
        return file;
    }
    errno = 0;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        if (got > most - file.text.size()) {
            std::fclose(stream);
            return {{}, "too long", true};
        }
        file.text.append(buffer, got);
    }
    // The read's own reason: a directory opens, and only its read fails
    // (EISDIR).
    const int error = std::ferror(stream) == 0 ? 0 : errno != 0 ? errno : EIO;
    std::fclose(stream);
    if (error != 0) {
        return {{}, std::strerror(error), false};
    }
    return file;
}
