#include "platform/baremetal/calls/boot_files.h"

#include <dirent.h>
#include <limits.h>

#include <cerrno>
#include <cstddef>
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
// Every name, end to end: the loader's copies may be overwritten.
constexpr int namesSize = 16 * 1024;

struct BootFile {
    const char* bytes;
    std::uint32_t size;
    const char* path;
    int length;
};
BootFile files[maxFiles];
int fileCount = 0;
char names[namesSize];
int namesUsed = 0;
std::uintptr_t filesEnd = 0;
BootEntry working;

// Inode numbers: files from 1, folders after them, named by their first file.
constexpr std::uint64_t folderInodes = maxFiles + 1;
constexpr std::uint64_t rootInode = 2 * maxFiles + 1;

// The module's name: the last word of its command line, kept whole, with a
// leading slash. Copied byte by byte, since this runs before the C library
// is set up. False when the names are full.
bool takeName(const char* line, BootFile& file)
{
    const char* word = line;
    for (const char* at = line; *at != '\0'; ++at) {
        if (*at == ' ' && at[1] != ' ' && at[1] != '\0') {
            word = at + 1;
        }
    }
    int length = 0;
    while (word[length] != '\0' && word[length] != ' ') {
        ++length;
    }
    const int slash = *word == '/' ? 0 : 1;
    if (namesUsed + slash + length + 1 > namesSize) {
        return false;
    }
    char* path = names + namesUsed;
    path[0] = '/';
    for (int i = 0; i < length; ++i) {
        path[slash + i] = word[i];
    }
    path[slash + length] = '\0';
    file.path = path;
    file.length = slash + length;
    namesUsed += file.length + 1;
    return true;
}

// The entry whose path is the first length bytes of path, if any: a file
// of that name, or a folder holding one.
bool entryNamed(const char* path, int length, BootEntry& found)
{
    if (length == 0) {
        found = {fileCount > 0 ? 0 : -1, 0, true};
        return true;
    }
    int folder = -1;
    for (int i = 0; i < fileCount; ++i) {
        const BootFile& file = files[i];
        if (file.length < length || std::memcmp(file.path, path, static_cast<std::size_t>(length)) != 0) {
            continue;
        }
        if (file.length == length) {
            found = {i, length, false};
            return true;
        }
        if (file.path[length] == '/' && folder < 0) {
            folder = i;
        }
    }
    if (folder < 0) {
        return false;
    }
    found = {folder, length, true};
    return true;
}

const char* entryPath(const BootEntry& entry)
{
    return entry.file >= 0 ? files[entry.file].path : "";
}

// The name of the entry below folder that file i lies in, and its length;
// nullptr when the file is not inside folder.
const char* childOf(const BootEntry& folder, int i, int& length)
{
    const BootFile& file = files[i];
    if (folder.length > 0 &&
        (file.length <= folder.length || file.path[folder.length] != '/' ||
         std::memcmp(file.path, entryPath(folder), static_cast<std::size_t>(folder.length)) != 0)) {
        return nullptr;
    }
    const char* name = file.path + folder.length + 1;
    length = 0;
    while (name[length] != '\0' && name[length] != '/') {
        ++length;
    }
    return length > 0 ? name : nullptr;
}

std::uint64_t inodeOf(const BootEntry& entry)
{
    if (!entry.folder) {
        return static_cast<std::uint64_t>(entry.file) + 1;
    }
    return entry.length == 0 ? rootInode : folderInodes + static_cast<std::uint64_t>(entry.file);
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
        BootFile& file = files[fileCount];
        file.bytes = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(module.start));
        file.size = module.end - module.start;
        if (!takeName(module.commandLine != 0
                          ? reinterpret_cast<const char*>(static_cast<std::uintptr_t>(module.commandLine))
                          : "",
                      file)) {
            continue;
        }
        ++fileCount;
        if (module.end > filesEnd) {
            filesEnd = module.end;
        }
    }
    working = {fileCount > 0 ? 0 : -1, 0, true};
}

std::uintptr_t bootFilesEnd()
{
    return filesEnd;
}

BootEntry& workingFolder()
{
    return working;
}

long findBootEntry(const BootEntry& base, const char* path, BootEntry& found)
{
    static char resolved[PATH_MAX];
    if (path[0] == '\0') {
        return -ENOENT;
    }
    if (std::strlen(path) >= PATH_MAX) {
        return -ENAMETOOLONG;
    }
    int length = 0;
    if (path[0] != '/') {
        length = base.length;
        std::memcpy(resolved, entryPath(base), static_cast<std::size_t>(length));
    }
    BootEntry at{};
    for (const char* name = path; *name != '\0';) {
        if (*name == '/') {
            ++name;
            continue;
        }
        int size = 0;
        while (name[size] != '\0' && name[size] != '/') {
            ++size;
        }
        if (size > NAME_MAX) {
            return -ENAMETOOLONG;
        }
        // Only a folder can be looked into, even by "." or "..".
        if (!entryNamed(resolved, length, at)) {
            return -ENOENT;
        }
        if (!at.folder) {
            return -ENOTDIR;
        }
        if (size == 2 && name[0] == '.' && name[1] == '.') {
            while (length > 0 && resolved[length - 1] != '/') {
                --length;
            }
            length = length > 0 ? length - 1 : 0;
        } else if (size != 1 || name[0] != '.') {
            if (length + 1 + size >= PATH_MAX) {
                return -ENAMETOOLONG;
            }
            resolved[length] = '/';
            std::memcpy(resolved + length + 1, name, static_cast<std::size_t>(size));
            length += 1 + size;
        }
        name += size;
    }
    if (!entryNamed(resolved, length, found)) {
        return -ENOENT;
    }
    if (!found.folder && path[std::strlen(path) - 1] == '/') {
        return -ENOTDIR;
    }
    return 0;
}

long bootEntryPath(const BootEntry& entry, char* buffer, std::uint32_t size)
{
    const std::uint32_t length = entry.length == 0 ? 1 : static_cast<std::uint32_t>(entry.length);
    if (length + 1 > size) {
        return -ERANGE;
    }
    std::memcpy(buffer, entry.length == 0 ? "/" : entryPath(entry), length);
    buffer[length] = '\0';
    return static_cast<long>(length + 1);
}

void describeBootEntry(const BootEntry& entry, struct statx* status)
{
    std::memset(status, 0, sizeof *status);
    status->stx_mask = STATX_BASIC_STATS;
    status->stx_blksize = 4096;
    status->stx_ino = inodeOf(entry);
    if (entry.folder) {
        status->stx_nlink = 2;
        status->stx_mode = S_IFDIR | 0555;
        return;
    }
    const std::uint32_t size = files[entry.file].size;
    status->stx_nlink = 1;
    status->stx_mode = S_IFREG | 0444;
    status->stx_size = size;
    status->stx_blocks = (size + 511) / 512;
}

std::uint32_t bootEntrySize(const BootEntry& entry)
{
    return entry.folder ? 0 : files[entry.file].size;
}

std::uint32_t readBootEntry(const BootEntry& entry, std::uint64_t offset, char* buffer, std::uint32_t count)
{
    const std::uint32_t size = bootEntrySize(entry);
    const std::uint64_t left = offset < size ? size - offset : 0;
    const std::uint32_t length = left < count ? static_cast<std::uint32_t>(left) : count;
    std::memcpy(buffer, files[entry.file].bytes + offset, length);
    return length;
}

long listBootFolder(const BootEntry& folder, std::uint64_t* position, char* buffer, std::uint32_t size)
{
    // Positions: 0 ".", 1 "..", then 2 + i for the child file i names first.
    std::uint32_t filled = 0;
    for (std::uint64_t next = *position; next < static_cast<std::uint64_t>(fileCount) + 2; ++next) {
        const char* name = next == 0 ? "." : "..";
        int length = static_cast<int>(next + 1);
        BootEntry child = folder;
        if (next >= 2) {
            const int i = static_cast<int>(next - 2);
            name = childOf(folder, i, length);
            bool named = name == nullptr;
            for (int j = 0; j < i && !named; ++j) {
                int other = 0;
                const char* earlier = childOf(folder, j, other);
                named = earlier != nullptr && other == length &&
                        std::memcmp(earlier, name, static_cast<std::size_t>(length)) == 0;
            }
            if (named) {
                continue;
            }
            const int childLength = static_cast<int>(name - files[i].path) + length;
            child = {i, childLength, files[i].length != childLength};
        }
        const auto record = static_cast<std::uint32_t>((offsetof(dirent64, d_name) + length + 1 + 7) & ~std::size_t{7});
        if (filled + record > size) {
            if (filled == 0) {
                return -EINVAL;
            }
            break;
        }
        auto* entry = reinterpret_cast<dirent64*>(buffer + filled);
        entry->d_ino = next == 1 ? rootInode : inodeOf(child);
        entry->d_off = static_cast<long long>(next + 1);
        entry->d_reclen = static_cast<unsigned short>(record);
        entry->d_type = child.folder ? DT_DIR : DT_REG;
        std::memcpy(entry->d_name, name, static_cast<std::size_t>(length));
        entry->d_name[length] = '\0';
        filled += record;
        *position = next + 1;
    }
    return filled;
}
