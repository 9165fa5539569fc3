#include "platform/baremetal/cpu/paging.h"

#include <elf.h>

#include "platform/baremetal/memory/program_stack.h"

// The ELF header the linker places at the start of the image, and the
// image's end.
extern "C" const Elf32_Ehdr __ehdr_start;
extern "C" char _end[];

namespace {

constexpr std::uint32_t present = 1u << 0;
constexpr std::uint32_t writable = 1u << 1;
constexpr std::uint32_t largePage = 1u << 7;  // a directory entry that maps 4 MiB itself
constexpr std::uint32_t pageSize = 4096;
constexpr std::uint64_t largePageSize = 4 * 1024 * 1024;
constexpr std::uint64_t addressSpace = std::uint64_t{1} << 32;
constexpr std::uint32_t cr0Paging = 1u << 31;
constexpr std::uint32_t cr0WriteProtect = 1u << 16;  // read-only pages hold at privilege level 0 too
constexpr std::uint32_t cr4LargePages = 1u << 4;

// The 4 MiB regions that the image reaches (up to 16 MiB) in 4 KiB pages;
// the rest of the address space in 4 MiB pages. Only the regions needed
// are filled: every entry costs start-up time.
constexpr unsigned smallPageTables = 4;
std::uint32_t smallPagesEnd = 0;

alignas(4096) std::uint32_t directory[1024];
// The tables one after the other: entry N maps the page at N * 4 KiB.
alignas(4096) std::uint32_t smallPages[smallPageTables * 1024];

// Every page that meets [from, to), present with flags. In 32-bit steps
// where the pages are small: these loops are most of the start-up's time.
void map(std::uint64_t from, std::uint64_t to, std::uint32_t flags)
{
    if (to > addressSpace) {
        to = addressSpace;
    }
    const std::uint32_t smallEnd = to < smallPagesEnd ? static_cast<std::uint32_t>(to) : smallPagesEnd;
    if (from < smallEnd) {
        for (std::uint32_t at = static_cast<std::uint32_t>(from) & ~(pageSize - 1); at < smallEnd; at += pageSize) {
            smallPages[at / pageSize] = at | flags;
        }
    }
    for (std::uint64_t at = (from > smallPagesEnd ? from : smallPagesEnd) & ~(largePageSize - 1); at < to;
         at += largePageSize) {
        directory[at / largePageSize] = static_cast<std::uint32_t>(at) | flags | largePage;
    }
}

// The pages that lie wholly within [from, to), absent.
void leaveOut(std::uint32_t from, std::uint32_t to)
{
    for (std::uint32_t at = (from + pageSize - 1) & ~(pageSize - 1); at + pageSize <= to; at += pageSize) {
        smallPages[at / pageSize] = 0;
    }
}

// The loaded segments as the program headers list them: every page of a
// read-only one loses its write permission, except a page that a writable
// segment shares.
void protectImage()
{
    const auto* headers = reinterpret_cast<const Elf32_Phdr*>(reinterpret_cast<std::uintptr_t>(&__ehdr_start) +
                                                              __ehdr_start.e_phoff);
    for (int writes = 0; writes < 2; ++writes) {
        for (int i = 0; i < __ehdr_start.e_phnum; ++i) {
            const Elf32_Phdr& segment = headers[i];
            if (segment.p_type != PT_LOAD || ((segment.p_flags & PF_W) != 0) != (writes == 1)) {
                continue;
            }
            map(segment.p_vaddr, std::uint64_t{segment.p_vaddr} + segment.p_memsz,
                writes == 1 ? present | writable : present);
        }
    }
}

}  // namespace

bool startPaging(std::uint64_t memoryTop, std::uint64_t framebufferStart, std::uint64_t framebufferEnd)
{
    const std::uint64_t imageEnd = reinterpret_cast<std::uintptr_t>(_end);
    if (imageEnd > smallPageTables * largePageSize) {
        return false;
    }
    smallPagesEnd = static_cast<std::uint32_t>((imageEnd + largePageSize - 1) & ~(largePageSize - 1));
    for (unsigned i = 0; i < smallPagesEnd / largePageSize; ++i) {
        directory[i] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&smallPages[i * 1024])) | present |
                       writable;
    }
    map(0, memoryTop, present | writable);
    if (framebufferStart < framebufferEnd) {
        map(framebufferStart, framebufferEnd, present | writable);
    }
    protectImage();
    leaveOut(0, nullRegion);
    leaveOut(stackGuardStart(), stackBottom());

    std::uint32_t cr4 = 0;
    asm volatile("mov %%cr4, %0" : "=r"(cr4));
    asm volatile("mov %0, %%cr4" : : "r"(cr4 | cr4LargePages));
    asm volatile("mov %0, %%cr3" : : "r"(directory) : "memory");
    std::uint32_t cr0 = 0;
    asm volatile("mov %%cr0, %0" : "=r"(cr0));
    asm volatile("mov %0, %%cr0" : : "r"(cr0 | cr0Paging | cr0WriteProtect) : "memory");
    return true;
}
