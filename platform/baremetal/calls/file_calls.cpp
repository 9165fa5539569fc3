#include "platform/baremetal/calls/file_calls.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "console/text_console.h"
#include "platform/baremetal/calls/boot_files.h"
#include "platform/baremetal/calls/program_pointers.h"
#include "platform/typed_line.h"

namespace {

// A terminal's settings as the kernel's TCGETS hands them over: the console
// is a terminal, so standard output is line-buffered as under Linux.
constexpr unsigned long terminalGetAttributes = 0x5401;
constexpr std::size_t kernelTermiosSize = 36;

// The flags F_GETFL shows and F_SETFL may change, as Linux keeps them.
constexpr int statusFlags = O_ACCMODE | O_APPEND | O_NONBLOCK | O_LARGEFILE | O_DIRECT | O_NOATIME | O_ASYNC |
                            O_SYNC | O_DSYNC | O_PATH | O_DIRECTORY | O_NOFOLLOW;
constexpr int changeableFlags = O_APPEND | O_NONBLOCK | O_ASYNC | O_DIRECT | O_NOATIME;

enum class Kind : std::uint8_t { unused, console, file, folder };

// What open() made, shared by the descriptors dup() gives: the offset too.
struct Description {
    Kind kind;
    int references;
    int flags;
    BootEntry entry;
    std::uint64_t offset;
};

// As many descriptors as Linux's soft limit gives by default (the
// RLIMIT_NOFILE getrlimit reports), each of them open on a file of its own.
constexpr int maxDescriptors = openFileLimit;
constexpr int maxDescriptions = maxDescriptors;
Description descriptions[maxDescriptions] = {{Kind::console, 3, O_RDWR, {}, 0}};

struct Descriptor {
    Description* description;
    bool closeOnExec;
};
Descriptor descriptors[maxDescriptors] = {{&descriptions[0], false}, {&descriptions[0], false},
                                          {&descriptions[0], false}};

Description* described(int fd)
{
    return fd >= 0 && fd < maxDescriptors ? descriptors[fd].description : nullptr;
}

long attach(Description* description, int lowest, bool closeOnExec)
{
    for (int fd = lowest; fd < maxDescriptors; ++fd) {
        if (descriptors[fd].description == nullptr) {
            descriptors[fd] = {description, closeOnExec};
            ++description->references;
            return fd;
        }
    }
    return -EMFILE;
}

long closeDescriptor(int fd)
{
    Description* description = described(fd);
    if (description == nullptr) {
        return -EBADF;
    }
    descriptors[fd].description = nullptr;
    if (--description->references == 0) {
        description->kind = Kind::unused;
    }
    return 0;
}

long duplicateTo(int fd, int target, bool closeOnExec)
{
    Description* description = described(fd);
    if (description == nullptr || target < 0 || target >= maxDescriptors) {
        return -EBADF;
    }
    if (target != fd) {
        closeDescriptor(target);
        descriptors[target] = {description, closeOnExec};
        ++description->references;
    }
    return target;
}

// Standard input: one line typed on the keys, edited on the console, with
// its line feed, as a terminal's line discipline hands it over.
char typed[256];
int typedLength = 0;
int typedAt = 0;
bool inputEnded = false;

long readKeys(char* buffer, std::uint32_t count)
{
    if (typedAt == typedLength && !inputEnded) {
        typedAt = 0;
        typedLength = readTypedLineWithFeed(typed, sizeof typed);
        inputEnded = typedLength == 0;
    }
    const std::uint32_t left = static_cast<std::uint32_t>(typedLength - typedAt);
    const std::uint32_t length = left < count ? left : count;
    std::memcpy(buffer, typed + typedAt, length);
    typedAt += static_cast<int>(length);
    if (typedAt == typedLength) {
        inputEnded = false;
    }
    return length;
}

long readFrom(Description* description, char* buffer, std::uint32_t count, std::uint64_t* offset)
{
    if (description == nullptr || (description->flags & O_ACCMODE) == O_WRONLY) {
        return -EBADF;
    }
    switch (description->kind) {
    case Kind::console:
        if (offset != &description->offset) {
            return -ESPIPE;
        }
        return programMayWrite(buffer, count) ? readKeys(buffer, count) : -EFAULT;
    case Kind::folder:
        return -EISDIR;
    default: {
        if (!programMayWrite(buffer, count)) {
            return -EFAULT;
        }
        const std::uint32_t length = readBootEntry(description->entry, *offset, buffer, count);
        *offset += length;
        return length;
    }
    }
}

long writeTo(Description* description, const char* buffer, std::uint32_t count)
{
    if (description == nullptr || description->kind != Kind::console) {
        return -EBADF;
    }
    if (!programMayRead(buffer, count)) {
        return -EFAULT;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        writeConsoleText(buffer[i]);
    }
    return count;
}

long writeVector(Description* description, const iovec* vector, int count)
{
    if (description == nullptr) {
        return -EBADF;
    }
    if (count < 0 || !programMayRead(vector, static_cast<std::size_t>(count) * sizeof *vector)) {
        return count < 0 ? -EINVAL : -EFAULT;
    }
    long total = 0;
    for (int i = 0; i < count; ++i) {
        const long written = writeTo(description, static_cast<const char*>(vector[i].iov_base), vector[i].iov_len);
        if (written < 0) {
            return written;
        }
        total += written;
    }
    return total;
}

long long seek(Description* description, long long offset, int whence)
{
    if (description == nullptr) {
        return -EBADF;
    }
    if (description->kind == Kind::console) {
        return -ESPIPE;
    }
    long long base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<long long>(description->offset);
    } else if (whence == SEEK_END) {
        base = bootEntrySize(description->entry);
    } else if (whence != SEEK_SET) {
        return -EINVAL;
    }
    if (base + offset < 0) {
        return -EINVAL;
    }
    description->offset = static_cast<std::uint64_t>(base + offset);
    return base + offset;
}

// Where a relative path starts: the working folder, or the folder dirfd is.
long startOf(int dirfd, const char* path, BootEntry& base)
{
    if (path[0] == '/' || dirfd == AT_FDCWD) {
        base = workingFolder();
        return 0;
    }
    const Description* description = described(dirfd);
    if (description == nullptr) {
        return -EBADF;
    }
    if (description->kind != Kind::folder) {
        return -ENOTDIR;
    }
    base = description->entry;
    return 0;
}

long find(int dirfd, const char* path, BootEntry& found)
{
    if (path == nullptr) {
        return -EFAULT;
    }
    BootEntry base;
    const long started = startOf(dirfd, path, base);
    return started < 0 ? started : findBootEntry(base, path, found);
}

// The folder a new name would go into, whose last word is returned in
// last (without trailing slashes): 0 or the error of looking it up.
long findParent(int dirfd, const char* path, const char*& last, int& lastLength)
{
    static char parent[PATH_MAX];
    std::size_t length = strnlen(path, PATH_MAX);
    if (length == PATH_MAX) {
        return -ENAMETOOLONG;
    }
    if (length == 0) {
        return -ENOENT;
    }
    while (length > 1 && path[length - 1] == '/') {
        --length;
    }
    std::size_t start = length;
    while (start > 0 && path[start - 1] != '/') {
        --start;
    }
    last = path + start;
    lastLength = static_cast<int>(length - start);
    std::memcpy(parent, path, start);
    parent[start] = '\0';
    BootEntry folder;
    const long found = find(dirfd, start == 0 ? "." : parent, folder);
    if (found < 0) {
        return found;
    }
    return folder.folder ? 0 : -ENOTDIR;
}

bool isDots(const char* name, int length)
{
    return (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.');
}

// unlink, rmdir, rename, link, symlink: the names are looked up first,
// then the medium refuses any change.
long refuseChange(int dirfd, const char* path)
{
    const char* last = nullptr;
    int length = 0;
    const long parent = findParent(dirfd, path, last, length);
    return parent < 0 ? parent : -EROFS;
}

long makeFolder(int dirfd, const char* path)
{
    const char* last = nullptr;
    int length = 0;
    const long parent = findParent(dirfd, path, last, length);
    if (parent < 0) {
        return parent;
    }
    BootEntry existing;
    return isDots(last, length) || find(dirfd, path, existing) == 0 ? -EEXIST : -EROFS;
}

long openAt(int dirfd, const char* path, int flags)
{
    BootEntry entry;
    const long found = find(dirfd, path, entry);
    const bool writing = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC) != 0;
    if (found == -ENOENT && (flags & O_CREAT) != 0) {
        return refuseChange(dirfd, path);
    }
    if (found < 0) {
        return found;
    }
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
        return -EEXIST;
    }
    if (entry.folder && (writing || (flags & O_CREAT) != 0)) {
        return -EISDIR;
    }
    if (!entry.folder && (flags & O_DIRECTORY) != 0) {
        return -ENOTDIR;
    }
    if (writing) {
        return -EROFS;
    }
    for (Description& description : descriptions) {
        if (description.kind == Kind::unused) {
            description = {entry.folder ? Kind::folder : Kind::file, 0, flags & statusFlags, entry, 0};
            const long fd = attach(&description, 0, (flags & O_CLOEXEC) != 0);
            if (fd < 0) {
                description.kind = Kind::unused;
            }
            return fd;
        }
    }
    return -ENFILE;
}

long describe(int dirfd, const char* path, int flags, struct statx* status)
{
    if ((flags & AT_EMPTY_PATH) != 0 && (path == nullptr || path[0] == '\0')) {
        const Description* description = described(dirfd);
        if (description == nullptr) {
            return -EBADF;
        }
        if (!programMayWrite(status, sizeof *status)) {
            return -EFAULT;
        }
        if (description->kind == Kind::console) {
            std::memset(status, 0, sizeof *status);
            status->stx_mask = STATX_BASIC_STATS;
            status->stx_mode = S_IFCHR | 0620;
            status->stx_nlink = 1;
            status->stx_blksize = 1024;
        } else {
            describeBootEntry(description->entry, status);
        }
        return 0;
    }
    BootEntry entry;
    const long found = find(dirfd, path, entry);
    if (found < 0) {
        return found;
    }
    if (!programMayWrite(status, sizeof *status)) {
        return -EFAULT;
    }
    describeBootEntry(entry, status);
    return 0;
}

long checkAccess(int dirfd, const char* path, int mode)
{
    if ((mode & ~(R_OK | W_OK | X_OK)) != 0) {
        return -EINVAL;
    }
    BootEntry entry;
    const long found = find(dirfd, path, entry);
    if (found < 0) {
        return found;
    }
    if ((mode & W_OK) != 0) {
        return -EROFS;
    }
    return (mode & X_OK) != 0 && !entry.folder ? -EACCES : 0;
}

long control(int fd, int command, long argument)
{
    Description* description = described(fd);
    if (description == nullptr) {
        return -EBADF;
    }
    switch (command) {
    case F_DUPFD:
    case F_DUPFD_CLOEXEC:
        if (argument < 0 || argument >= maxDescriptors) {
            return -EINVAL;
        }
        return attach(description, static_cast<int>(argument), command == F_DUPFD_CLOEXEC);
    case F_GETFD:
        return descriptors[fd].closeOnExec ? FD_CLOEXEC : 0;
    case F_SETFD:
        descriptors[fd].closeOnExec = (argument & FD_CLOEXEC) != 0;
        return 0;
    case F_GETFL:
        return description->flags;
    case F_SETFL:
        description->flags = (description->flags & ~changeableFlags) | (static_cast<int>(argument) & changeableFlags);
        return 0;
    default:
        return -EINVAL;
    }
}

long listFolder(int fd, char* buffer, std::uint32_t size)
{
    Description* description = described(fd);
    if (description == nullptr) {
        return -EBADF;
    }
    if (description->kind != Kind::folder) {
        return -ENOTDIR;
    }
    if (!programMayWrite(buffer, size)) {
        return -EFAULT;
    }
    return listBootFolder(description->entry, &description->offset, buffer, size);
}

long changeFolder(const BootEntry& entry)
{
    if (!entry.folder) {
        return -ENOTDIR;
    }
    workingFolder() = entry;
    return 0;
}

long changeFolderTo(const char* path)
{
    BootEntry entry;
    const long found = find(AT_FDCWD, path, entry);
    return found < 0 ? found : changeFolder(entry);
}

long changeFolderToDescriptor(int fd)
{
    const Description* description = described(fd);
    if (description == nullptr) {
        return -EBADF;
    }
    return description->kind == Kind::console ? -ENOTDIR : changeFolder(description->entry);
}

long readAt(int fd, char* buffer, std::uint32_t count, long long offset)
{
    Description* description = described(fd);
    if (description == nullptr) {
        return -EBADF;
    }
    if (description->kind == Kind::console) {
        return -ESPIPE;
    }
    if (offset < 0) {
        return -EINVAL;
    }
    auto at = static_cast<std::uint64_t>(offset);
    return readFrom(description, buffer, count, &at);
}

long long joined(std::uint32_t low, std::uint32_t high)
{
    return static_cast<long long>((std::uint64_t{high} << 32) | low);
}

std::uint32_t argumentOf(const SystemCallFrame& call, int index)
{
    const std::uint32_t arguments[] = {call.a, call.b, call.c, call.d, call.e, call.f};
    return arguments[index];
}

// The calls that take paths, and which of their arguments (0 for the
// first) are paths; -1 for none.
struct PathArguments {
    std::uint32_t number;
    int first;
    int second;
};
constexpr PathArguments pathArguments[] = {
    {SYS_open, 0, -1},    {SYS_creat, 0, -1},       {SYS_openat, 1, -1},    {SYS_statx, 1, -1},
    {SYS_access, 0, -1},  {SYS_faccessat, 1, -1},   {SYS_faccessat2, 1, -1}, {SYS_chdir, 0, -1},
    {SYS_mkdir, 0, -1},   {SYS_mkdirat, 1, -1},     {SYS_unlink, 0, -1},    {SYS_rmdir, 0, -1},
    {SYS_truncate64, 0, -1}, {SYS_chmod, 0, -1},    {SYS_unlinkat, 1, -1},  {SYS_fchmodat, 1, -1},
    {SYS_rename, 0, 1},   {SYS_link, 0, 1},         {SYS_symlink, 0, 1},    {SYS_renameat, 1, 3},
    {SYS_renameat2, 1, 3}, {SYS_linkat, 1, 3},
};

}  // namespace

bool answerFileCall(const SystemCallFrame& call, long& result)
{
    // Every path is read before anything else, as under Linux.
    for (const PathArguments& paths : pathArguments) {
        if (paths.number != call.number) {
            continue;
        }
        for (const int argument : {paths.first, paths.second}) {
            const std::uint32_t value = argument < 0 ? 0 : argumentOf(call, argument);
            const bool emptyAllowed = call.number == SYS_statx && value == 0 && (call.c & AT_EMPTY_PATH) != 0;
            if (argument >= 0 && !emptyAllowed) {
                const long length = programPathLength(reinterpret_cast<const char*>(value));
                if (length < 0) {
                    result = length;
                    return true;
                }
            }
        }
    }
    const auto fd = static_cast<int>(call.a);
    auto* text = reinterpret_cast<char*>(call.b);
    const auto* path = reinterpret_cast<const char*>(call.a);
    Description* description = described(fd);
    switch (call.number) {
    case SYS_read:
        result = description == nullptr ? -EBADF : readFrom(description, text, call.c, &description->offset);
        return true;
    case SYS_pread64:
        result = readAt(fd, text, call.c, joined(call.d, call.e));
        return true;
    case SYS_write:
        result = writeTo(description, text, call.c);
        return true;
    case SYS_pwrite64:
        result = description != nullptr && description->kind == Kind::console ? -ESPIPE : -EBADF;
        return true;
    case SYS_writev:
        result = writeVector(description, reinterpret_cast<const iovec*>(call.b), static_cast<int>(call.c));
        return true;
    case SYS_open:
        result = openAt(AT_FDCWD, path, static_cast<int>(call.b));
        return true;
    case SYS_creat:
        result = openAt(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC);
        return true;
    case SYS_openat:
        result = openAt(fd, text, static_cast<int>(call.c));
        return true;
    case SYS_close:
        result = closeDescriptor(fd);
        return true;
    case SYS_dup:
        result = description == nullptr ? -EBADF : attach(description, 0, false);
        return true;
    case SYS_dup2:
        result = duplicateTo(fd, static_cast<int>(call.b), false);
        return true;
    case SYS_dup3:
        if ((call.c & ~static_cast<std::uint32_t>(O_CLOEXEC)) != 0 || call.a == call.b) {
            result = -EINVAL;
        } else {
            result = duplicateTo(fd, static_cast<int>(call.b), (call.c & O_CLOEXEC) != 0);
        }
        return true;
    case SYS_fcntl:
    case SYS_fcntl64:
        result = control(fd, static_cast<int>(call.b), static_cast<long>(call.c));
        return true;
    case SYS_lseek:
        result = static_cast<long>(seek(description, static_cast<std::int32_t>(call.b), static_cast<int>(call.c)));
        return true;
    case SYS__llseek: {
        const long long offset = seek(description, joined(call.c, call.b), static_cast<int>(call.e));
        if (offset >= 0 && !programMayWrite(reinterpret_cast<long long*>(call.d), sizeof offset)) {
            result = -EFAULT;
            return true;
        }
        if (offset >= 0) {
            *reinterpret_cast<long long*>(call.d) = offset;
        }
        result = offset < 0 ? static_cast<long>(offset) : 0;
        return true;
    }
    case SYS_getdents64:
        result = listFolder(fd, text, call.c);
        return true;
    case SYS_statx:
        result = describe(fd, text, static_cast<int>(call.c), reinterpret_cast<struct statx*>(call.e));
        return true;
    case SYS_access:
        result = checkAccess(AT_FDCWD, path, static_cast<int>(call.b));
        return true;
    case SYS_faccessat:
    case SYS_faccessat2:
        result = checkAccess(fd, text, static_cast<int>(call.c));
        return true;
    case SYS_getcwd:
        result = !programMayWrite(reinterpret_cast<char*>(call.a), call.b) ? -EFAULT : bootEntryPath(workingFolder(), reinterpret_cast<char*>(call.a), call.b);
        return true;
    case SYS_chdir:
        result = changeFolderTo(path);
        return true;
    case SYS_fchdir:
        result = changeFolderToDescriptor(fd);
        return true;
    case SYS_mkdir:
        result = makeFolder(AT_FDCWD, path);
        return true;
    case SYS_mkdirat:
        result = makeFolder(fd, text);
        return true;
    case SYS_unlink:
    case SYS_rmdir:
    case SYS_truncate64:
    case SYS_chmod:
        result = refuseChange(AT_FDCWD, path);
        return true;
    case SYS_unlinkat:
    case SYS_fchmodat:
        result = refuseChange(fd, text);
        return true;
    case SYS_rename:
    case SYS_link:
        result = refuseChange(AT_FDCWD, path);
        result = result == -EROFS ? refuseChange(AT_FDCWD, text) : result;
        return true;
    case SYS_symlink:
        result = refuseChange(AT_FDCWD, text);
        return true;
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_linkat:
        result = refuseChange(fd, text);
        result = result == -EROFS ? refuseChange(static_cast<int>(call.c), reinterpret_cast<const char*>(call.d))
                                  : result;
        return true;
    case SYS_ftruncate64:
        result = description == nullptr ? -EBADF : -EINVAL;
        return true;
    case SYS_ioctl:
        if (description != nullptr && description->kind == Kind::console && call.b == terminalGetAttributes &&
            !programMayWrite(reinterpret_cast<void*>(call.c), kernelTermiosSize)) {
            result = -EFAULT;
        } else if (description != nullptr && description->kind == Kind::console && call.b == terminalGetAttributes) {
            std::memset(reinterpret_cast<void*>(call.c), 0, kernelTermiosSize);
            result = 0;
        } else {
            result = description == nullptr ? -EBADF : -ENOTTY;
        }
        return true;
    default:
        return false;
    }
}
