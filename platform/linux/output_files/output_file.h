#pragma once

#include <sys/types.h>

#include <string>

// A file named on the command line that the run writes (--trace,
// --screen-dump). "-", or a path to what standard output already is, is
// written through descriptor 1 and never reopened. Any other file is
// opened without truncating it, so a run refused later leaves it as it
// was; it is emptied only when the run starts.
struct OutputFile {
    const char* option = nullptr;
    std::string path;
    int fd = -1;
    bool created = false;  // by us, and removed again if the run is refused
    dev_t device = 0;
    ino_t inode = 0;
    bool regular = false;

    bool open() const { return fd >= 0; }
    bool standardOutput() const { return fd == 1; }
};

// Descriptors 0-2 open before anything else is, so no file of ours becomes
// standard output. A closed one gets /dev/null opened the other way round
// (standard output read-only), so a write to it fails as it would have.
void openStandardDescriptors();

// Opens `path` for `option`; false after one line on stderr.
bool prepareOutputFile(const char* option, const std::string& path, OutputFile& file);

// For a refused run: closed, and gone again if it did not exist before.
void abandonOutputFile(OutputFile& file);

// Emptied for the run: 0 or the errno.
int startOutputFile(OutputFile& file);

// Closed (standard output stays open): 0 or the errno.
int closeOutputFile(OutputFile& file);
