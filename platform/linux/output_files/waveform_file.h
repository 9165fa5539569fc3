#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/linux/output_files/output_file.h"

// The waveform a run writes (--vcd FILE) and, beside a regular file, the
// GTKWave save file FILE.gtkw that views it. Both are opened before the
// run without being emptied, so a refused run leaves them as they were;
// they are emptied at the run's start, and the save file is written again
// at its end, once the run's length is known.
class WaveformFile {
public:
    // Writes the save file naming the dump at dumpPath. endNs 0 and every
    // bit of usedLines set: the run has not happened yet. False if a write
    // failed.
    using SaveWriter = bool (*)(std::FILE* file, const std::string& dumpPath, std::uint64_t endNs,
                                std::uint64_t usedLines);

    WaveformFile(const char* option, SaveWriter writeSave) : option_(option), writeSave_(writeSave) {}

    // Opens path, and path.gtkw beside it when path is a regular file (not
    // standard output, a device, nor a link such as /dev/stdout). False
    // after one line on stderr, with nothing left open.
    bool open(const std::string& path);

    // For a refused run: both closed, and gone again if the run made them.
    void abandon();

    // At the run's start: both emptied, the save file written for a run of
    // unknown length and closed, and stream() ready for the dump ("-" gets
    // a descriptor of its own, so closing the dump leaves standard output
    // to the rest of the run). 0, or the errno with failedPath() saying
    // which file.
    int begin();
    const std::string& failedPath() const { return failedPath_; }
    std::FILE* stream() const { return stream_; }

    // The dump closed: 0 or the errno.
    int close();

    // The save file written again for the run that ended at endNs, having
    // changed usedLines. False after one line on stderr.
    bool rewriteSave(std::uint64_t endNs, std::uint64_t usedLines);

private:
    const char* option_;
    SaveWriter writeSave_;
    OutputFile dump_;
    OutputFile save_;
    std::string dumpPath_;  // whole, as the save file names it
    std::string failedPath_;
    std::FILE* stream_ = nullptr;
};
