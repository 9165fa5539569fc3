#include "platform/linux/runtime/c_standard_output.h"

#include <cstdio>

#include <sys/types.h>

#include "console/text_console.h"

namespace {

bool writesEnded = false;
std::FILE* const libraryStandardOutput = stdout;

// The C library hands over what its buffer held. A write that cannot go out
// throws out of the library's call, as out of std::cout's, to end the run;
// the buffer it came from is not emptied, so later flushes, exit's too,
// find the stream ended.
ssize_t writeToConsole(void*, const char* buffer, std::size_t size)
{
    if (writesEnded) {
        return static_cast<ssize_t>(size);
    }
    writesEnded = true;
    for (std::size_t i = 0; i < size; ++i) {
        writeConsoleText(buffer[i]);
    }
    writesEnded = false;
    return static_cast<ssize_t>(size);
}

}  // namespace

bool bindCStandardOutput()
{
    const cookie_io_functions_t functions{nullptr, writeToConsole, nullptr, nullptr};
    std::FILE* console = fopencookie(nullptr, "w", functions);
    if (console == nullptr) {
        return false;
    }
    if (setvbuf(console, nullptr, _IONBF, 0) != 0) {
        std::fclose(console);
        return false;
    }
    // The C library's stdout is a variable that may be set; every call that
    // writes to standard output reads it.
    stdout = console;
    return true;
}

std::FILE* terminalOutput()
{
    return libraryStandardOutput;
}

void flushCStandardOutput()
{
    std::fflush(stdout);
}
