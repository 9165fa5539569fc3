#include "platform/linux/output_files/waveform_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "text/escaped.h"

std::string WaveformFile::open(const std::string& path, SaveWriter writeSave)
{
    // "-" is standard output, as for --trace; its own descriptor, so closing
    // the waveform leaves standard output to the rest of the run.
    const bool toStandardOutput = path == "-";
    std::FILE* file = nullptr;
    if (toStandardOutput) {
        const int fd = dup(STDOUT_FILENO);
        file = fd < 0 ? nullptr : fdopen(fd, "wb");
        if (file == nullptr && fd >= 0) {
            ::close(fd);
        }
    } else {
        file = std::fopen(path.c_str(), "wb");
    }
    if (file == nullptr) {
        return "--vcd: cannot write " + quotedText(path) + ": " + std::strerror(errno);
    }
    // The GTKWave save file goes only beside a regular file named as such:
    // never into /dev beside a device or a link such as /dev/stdout, nor
    // anywhere for standard output.
    struct stat status {};
    if (!toStandardOutput && lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        const std::string savePath = path + ".gtkw";
        std::FILE* save = std::fopen(savePath.c_str(), "wb");
        if (save == nullptr) {
            const int error = errno;
            std::fclose(file);
            return "--vcd: cannot write " + quotedText(savePath) + ": " + std::strerror(error);
        }
        // GTKWave opens the dump named in the save file, so name it whole.
        char* whole = realpath(path.c_str(), nullptr);
        dumpPath_ = whole != nullptr ? whole : path;
        std::free(whole);
        // Its zoom and the lines in view wait for the run's end; till then
        // GTKWave's own zoom, every line.
        if (!writeSave(save, dumpPath_, 0, ~std::uint64_t{0}) | (std::fclose(save) != 0)) {
            std::fclose(file);
            return "--vcd: writing " + quotedText(savePath) + " failed";
        }
        savePath_ = savePath;
    }
    path_ = path;
    file_ = file;
    writeSave_ = writeSave;
    return "";
}

int WaveformFile::close()
{
    const int error = std::fclose(file_) != 0 ? errno : 0;
    file_ = nullptr;
    return error;
}

std::string WaveformFile::rewriteSave(std::uint64_t endNs, std::uint64_t usedLines)
{
    if (savePath_.empty()) {
        return "";
    }
    errno = 0;
    std::FILE* save = std::fopen(savePath_.c_str(), "wb");
    const bool written = save != nullptr && writeSave_(save, dumpPath_, endNs, usedLines) && std::fflush(save) == 0;
    if (save == nullptr || (std::fclose(save) != 0) | !written) {
        return "--vcd: writing " + quotedText(savePath_) + " failed: " + std::strerror(errno != 0 ? errno : EIO);
    }
    return "";
}
