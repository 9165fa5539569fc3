#pragma once

#include <cstddef>
#include <string>

// A whole file a person wrote (a script, a procedure), read once from the
// start, so that a pipe or a fifo does as well as a file: on every host
// through the C library, under Linux from the file system, on the bare PC
// from the boot medium. Past `most` bytes it is refused, so that a device
// that never ends (/dev/zero) is not read until memory runs out.
struct WholeFile {
    std::string text;
    const char* error = nullptr;  // why it was not read, in a few words; null when it was
    bool tooLong = false;  // more than `most` bytes; error is then "too long"
};
WholeFile readWholeFile(const char* path, std::size_t most);
