#pragma once

#include <cstdint>

#include <sys/stat.h>

#include "platform/baremetal/boot/multiboot_info.h"

// The files on the boot medium, as a read-only tree: each is a module the
// loader loaded, known by the last word of its command line ("module
// /procedures/x" under GRUB; QEMU's -initrd "FILE /procedures/x"), the
// whole word however long. The folders are those the names imply; the
// root always is one. Paths are looked up as Linux does: // and /./ are one
// slash, .. goes up, a trailing slash wants a folder, relative paths start
// at the working folder.

// Notes the loader's modules before anything can overwrite the list.
void takeBootFiles(const MultibootInfo* info);
// The first address above every file: where free memory may begin.
std::uintptr_t bootFilesEnd();

// A file or folder of the tree. A folder is named by the first file inside
// it and how much of that file's path names the folder (0: the root).
struct BootEntry {
    int file = -1;
    int length = 0;
    bool folder = true;
};

// Looks PATH up from BASE (a folder); 0 or -ENOENT, -ENOTDIR, -ENAMETOOLONG.
long findBootEntry(const BootEntry& base, const char* path, BootEntry& found);
// The working folder, and its path ("/" for the root).
BootEntry& workingFolder();
// Copies the entry's path, NUL-ended, into buffer; its length with the NUL,
// or -ERANGE when it does not fit.
long bootEntryPath(const BootEntry& entry, char* buffer, std::uint32_t size);

void describeBootEntry(const BootEntry& entry, struct statx* status);
// Up to count bytes of a file from offset; how many.
std::uint32_t readBootEntry(const BootEntry& entry, std::uint64_t offset, char* buffer, std::uint32_t count);
std::uint32_t bootEntrySize(const BootEntry& entry);
// A folder's entries as getdents64 gives them, from *position ("." and ".."
// first), as many as fit; the bytes filled, or -EINVAL when not even one
// fits. *position moves past those given.
long listBootFolder(const BootEntry& folder, std::uint64_t* position, char* buffer, std::uint32_t size);
