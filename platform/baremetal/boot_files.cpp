#include "platform/baremetal/boot_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// Flags bit 3: the module list is there.
constexpr std::uint32_t modulesValid = 1 << 3;

struct [[gnu::packed]] Module {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t commandLine;
    std::uint32_t reserved;
};

constexpr int maxFiles = 64;
constexpr int maxPath = 128;
constexpr int firstDescriptor = 3;
constexpr int maxOpen = 32;

struct BootFile {
    const char* bytes;
    std::uint32_t size;
    char path[maxPath];
};
BootFile files[maxFiles];
int fileCount = 0;
std::uintptr_t filesEnd = 0;

struct OpenFile {
    const BootFile* file;
    std::uint64_t offset;
};
OpenFile openFiles[maxOpen];

// The module's name: the last word of its command line. Copied byte by
// byte, since this runs before the C library is set up.
void takeName(const char* line, char (&path)[maxPath])
{
    const char* word = line;
    for (const char* at = line; *at != '\0'; ++at) {
        if (*at == ' ' && at[1] != ' ' && at[1] != '\0') {
            word = at + 1;
        }
    }
    int length = 0;
    if (*word != '/') {
        path[length++] = '/';
    }
    for (; *word != '\0' && *word != ' ' && length < maxPath - 1; ++word) {
        path[length++] = *word;
    }
    path[length] = '\0';
}

// Relative paths start at the root, the program's working folder.
const BootFile* find(const char* path)
{
    while (path[0] == '.' && path[1] == '/') {
        path += 2;
    }
    const bool relative = path[0] != '/';
    for (int i = 0; i < fileCount; ++i) {
        if (std::strcmp(files[i].path + (relative ? 1 : 0), path) == 0) {
            return &files[i];
        }
    }
    return nullptr;
}

OpenFile* opened(int fd)
{
    if (fd < firstDescriptor || fd >= firstDescriptor + maxOpen || openFiles[fd - firstDescriptor].file == nullptr) {
        return nullptr;
    }
    return &openFiles[fd - firstDescriptor];
}

void describe(const BootFile& file, struct statx* status)
{
    std::memset(status, 0, sizeof *status);
    status->stx_mask = STATX_BASIC_STATS;
    status->stx_blksize = 4096;
    status->stx_nlink = 1;
    status->stx_mode = S_IFREG | 0444;
    status->stx_ino = static_cast<std::uint64_t>(&file - files) + 1;
    status->stx_size = file.size;
    status->stx_blocks = (file.size + 511) / 512;
}

}  // namespace

void takeBootFiles(const MultibootInfo* info)
{
    if (info == nullptr || (info->flags & modulesValid) == 0) {
        return;
    }
    const auto* modules = reinterpret_cast<const Module*>(static_cast<std::uintptr_t>(info->moduleAddress));
    for (std::uint32_t i = 0; i < info->moduleCount && fileCount < maxFiles; ++i) {
        const Module module = modules[i];
        BootFile& file = files[fileCount++];
        file.bytes = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(module.start));
        file.size = module.end - module.start;
        takeName(module.commandLine != 0 ? reinterpret_cast<const char*>(static_cast<std::uintptr_t>(module.commandLine))
                                         : "",
                 file.path);
        if (module.end > filesEnd) {
            filesEnd = module.end;
        }
    }
}

std::uintptr_t bootFilesEnd()
{
    return filesEnd;
}

long openBootFile(const char* path, int flags)
{
    const BootFile* file = find(path);
    const bool writing = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_TRUNC | O_APPEND)) != 0;
    if (file == nullptr) {
        return (flags & O_CREAT) != 0 ? -EROFS : -ENOENT;
    }
    if (writing) {
        return -EROFS;
    }
    for (int i = 0; i < maxOpen; ++i) {
        if (openFiles[i].file == nullptr) {
            openFiles[i] = {file, 0};
            return firstDescriptor + i;
        }
    }
    return -EMFILE;
}

bool isBootFile(int fd)
{
    return opened(fd) != nullptr;
}

long readBootFile(int fd, char* buffer, std::uint32_t count)
{
    OpenFile* file = opened(fd);
    if (file == nullptr) {
        return -EBADF;
    }
    const std::uint64_t left = file->offset < file->file->size ? file->file->size - file->offset : 0;
    const std::uint32_t length = left < count ? static_cast<std::uint32_t>(left) : count;
    std::memcpy(buffer, file->file->bytes + file->offset, length);
    file->offset += length;
    return length;
}

long long seekBootFile(int fd, long long offset, int whence)
{
    OpenFile* file = opened(fd);
    if (file == nullptr) {
        return -EBADF;
    }
    long long base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<long long>(file->offset);
    } else if (whence == SEEK_END) {
        base = file->file->size;
    } else if (whence != SEEK_SET) {
        return -EINVAL;
    }
    if (base + offset < 0) {
        return -EINVAL;
    }
    file->offset = static_cast<std::uint64_t>(base + offset);
    return base + offset;
}

long closeBootFile(int fd)
{
    OpenFile* file = opened(fd);
    if (file == nullptr) {
        return -EBADF;
    }
    file->file = nullptr;
    return 0;
}

long describeBootFile(int fd, struct statx* status)
{
    OpenFile* file = opened(fd);
    if (file == nullptr) {
        return -EBADF;
    }
    describe(*file->file, status);
    return 0;
}

long describeBootPath(const char* path, struct statx* status)
{
    const BootFile* file = find(path);
    if (file == nullptr) {
        return -ENOENT;
    }
    describe(*file, status);
    return 0;
}
