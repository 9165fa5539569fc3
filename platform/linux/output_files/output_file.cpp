#include "platform/linux/output_files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/bench_program.h"
#include "text/escaped.h"

void openStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor is this one.
        const int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened != fd && opened >= 0) {
            close(opened);
        }
    }
}

bool prepareOutputFile(const char* option, const std::string& path, OutputFile& file)
{
    file.option = option;
    file.path = path;
    struct stat standardOutput {};
    const bool haveStandardOutput = fstat(STDOUT_FILENO, &standardOutput) == 0;
    struct stat named {};
    if (path == "-"
        || (haveStandardOutput && stat(path.c_str(), &named) == 0 && named.st_dev == standardOutput.st_dev
            && named.st_ino == standardOutput.st_ino)) {
        file.fd = STDOUT_FILENO;
        file.device = standardOutput.st_dev;
        file.inode = standardOutput.st_ino;
        file.regular = S_ISREG(standardOutput.st_mode);
        return true;
    }
    file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    file.created = file.fd >= 0;
    if (file.fd < 0 && errno == EEXIST) {
        file.fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    }
    struct stat opened {};
    if (file.fd < 0 || fstat(file.fd, &opened) != 0) {
        std::fprintf(stderr, "%s: %s: cannot write %s: %s\n", benchProgram.name, option, quotedText(path).c_str(),
                     std::strerror(errno));
        abandonOutputFile(file);
        return false;
    }
    file.device = opened.st_dev;
    file.inode = opened.st_ino;
    file.regular = S_ISREG(opened.st_mode);
    return true;
}

void abandonOutputFile(OutputFile& file)
{
    if (file.open() && !file.standardOutput()) {
        close(file.fd);
        if (file.created) {
            unlink(file.path.c_str());
        }
    }
    file.fd = -1;
}

int startOutputFile(OutputFile& file)
{
    if (file.standardOutput() || !file.regular) {
        return 0;
    }
    return ftruncate(file.fd, 0) == 0 ? 0 : errno;
}

int closeOutputFile(OutputFile& file)
{
    if (!file.open() || file.standardOutput()) {
        file.fd = -1;
        return 0;
    }
    const int fd = file.fd;
    file.fd = -1;
    return close(fd) == 0 ? 0 : errno;
}
