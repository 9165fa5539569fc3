#pragma once

#include <string>
#include <vector>

// A file a run reads or writes, as the command line or the program named
// it: its option ("--trace"), or what the program calls it ("SCRIPT").
struct RunFile {
    std::string what;
    std::string path;  // empty for standard input, or output when written
    bool written = false;
    int fd = -1;  // already open: compared by what it has open
};

// Standard output, when the console's bytes go there, is a written RunFile
// with no path.

// The refusal when two of `files`, at least one of them written, are one
// file, compared by device and inode whatever the paths say; empty when
// none are. Character devices (the null device, a terminal) take any
// number of readers and writers; a path not there yet clashes with none.
std::string fileClash(const std::vector<RunFile>& files);
