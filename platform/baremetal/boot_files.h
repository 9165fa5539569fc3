#pragma once

#include <cstdint>

#include <sys/stat.h>

#include "platform/baremetal/multiboot_info.h"

// The files on the boot medium, as a read-only tree: each is a module the
// loader loaded, known by the last word of its command line ("module
// /procedures/x" under GRUB; QEMU's -initrd "FILE /procedures/x"). Writing
// is refused with EROFS. Descriptors from 3 up; 0, 1 and 2 are the console
// (console_files.h).

// Notes the loader's modules before anything can overwrite the list.
void takeBootFiles(const MultibootInfo* info);
// The first address above every file: where free memory may begin.
std::uintptr_t bootFilesEnd();

// System calls on the files; each returns a result or a negative errno.
long openBootFile(const char* path, int flags);
bool isBootFile(int fd);
long readBootFile(int fd, char* buffer, std::uint32_t count);
long long seekBootFile(int fd, long long offset, int whence);
long closeBootFile(int fd);
long describeBootFile(int fd, struct statx* status);
long describeBootPath(const char* path, struct statx* status);
