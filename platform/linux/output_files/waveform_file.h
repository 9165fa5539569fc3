#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The waveform's file (--vcd FILE) from opening to closing, and the GTKWave
// save file beside it, which names the dump and, once the run's length is
// known, the zoom. What goes into either is the caller's.
class WaveformFile {
public:
    // Writes a save file naming dumpPath, zoomed to endNs (0: the viewer's
    // own zoom), the lines of usedLines (one bit each) in view; false when
    // a write failed.
    using SaveWriter = bool (*)(std::FILE* save, const std::string& dumpPath, std::uint64_t endNs,
                                std::uint64_t usedLines);

    // Opens path to write ("-": standard output, on a descriptor of its
    // own) and, beside a regular file only, path.gtkw. Empty when both are
    // open; else the refusal's line, and nothing is left open.
    std::string open(const std::string& path, SaveWriter writeSave);

    std::FILE* stream() const { return file_; }
    const std::string& path() const { return path_; }

    // Closes the dump: 0, or the errno of the close that failed.
    int close();

    // The save file again, zoomed to the whole run, the lines it used in
    // view: empty, or the failure's line.
    std::string rewriteSave(std::uint64_t endNs, std::uint64_t usedLines);

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    SaveWriter writeSave_ = nullptr;
    std::string savePath_;  // empty: none beside it
    std::string dumpPath_;  // the dump as the save file names it
};
