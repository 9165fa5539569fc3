#include "platform/linux/output_files/waveform_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/bench_program.h"
#include "text/escaped.h"

bool WaveformFile::open(const std::string& path)
{
    if (!prepareOutputFile(option_, path, dump_)) {
        return false;
    }
    // Never into /dev beside a device or a link, nor anywhere for standard
    // output.
    struct stat status {};
    if (!dump_.standardOutput() && lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        if (!prepareOutputFile(option_, path + ".gtkw", save_)) {
            abandonOutputFile(dump_);
            return false;
        }
        // GTKWave opens the dump named in the save file, so name it whole.
        char* whole = realpath(path.c_str(), nullptr);
        dumpPath_ = whole != nullptr ? whole : path;
        std::free(whole);
    }
    return true;
}

void WaveformFile::abandon()
{
    abandonOutputFile(dump_);
    abandonOutputFile(save_);
}

int WaveformFile::begin()
{
    if (save_.open()) {
        failedPath_ = save_.path;
        if (const int error = startOutputFile(save_); error != 0) {
            return error;
        }
        errno = 0;
        std::FILE* save = fdopen(save_.fd, "wb");
        if (save == nullptr) {
            return errno;
        }
        save_.fd = -1;
        // Its zoom waits for the run's end; till then GTKWave's own.
        const bool written = writeSave_(save, dumpPath_, 0, ~std::uint64_t{0}) && std::fflush(save) == 0;
        if ((std::fclose(save) != 0) | !written) {
            return errno != 0 ? errno : EIO;
        }
    }
    failedPath_ = dump_.path;
    if (const int error = startOutputFile(dump_); error != 0) {
        return error;
    }
    const int fd = dump_.standardOutput() ? dup(STDOUT_FILENO) : dump_.fd;
    stream_ = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (stream_ == nullptr) {
        const int error = errno;
        if (fd >= 0 && fd != dump_.fd) {
            ::close(fd);
        }
        return error;
    }
    // The writer gathers its own buffer; one here too would hold bytes a
    // run ended at once from a signal handler could not reach. Unbuffered
    // cannot fail for want of memory.
    std::setvbuf(stream_, nullptr, _IONBF, 0);
    dump_.fd = -1;
    failedPath_.clear();
    return 0;
}

int WaveformFile::close()
{
    std::FILE* const stream = stream_;
    stream_ = nullptr;
    return stream == nullptr || std::fclose(stream) == 0 ? 0 : errno;
}

bool WaveformFile::rewriteSave(std::uint64_t endNs, std::uint64_t usedLines)
{
    if (save_.path.empty()) {
        return true;
    }
    errno = 0;
    std::FILE* save = std::fopen(save_.path.c_str(), "wb");
    const bool written = save != nullptr && writeSave_(save, dumpPath_, endNs, usedLines) && std::fflush(save) == 0;
    if (save == nullptr || (std::fclose(save) != 0) | !written) {
        std::fprintf(stderr, "%s: %s: writing %s failed: %s\n", benchProgram.name, option_,
                     quotedText(save_.path).c_str(), std::strerror(errno != 0 ? errno : EIO));
        return false;
    }
    return true;
}
