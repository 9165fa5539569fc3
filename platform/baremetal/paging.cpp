#include "platform/baremetal/paging.h"

#include <elf.h>

#include "platform/baremetal/program_stack.h"

// The ELF header the linker places at the start of the image, and the
// image's end.
extern "C" const Elf32_Ehdr __ehdr_start;
extern "C" char _end[];

namespace {

constexpr std::uint32_t present = 1u << 0;
constexpr std::uint32_t writable = 1u << 1;
constexpr std::uint32_t largePage = 1u << 7;  // a directory entry that maps 4 MiB itself
constexpr std::uint64_t pageSize = 4096;
constexpr std::uint64_t largePageSize = 4 * 1024 * 1024;
constexpr std::uint64_t addressSpace = std::uint64_t{1} << 32;
constexpr std::uint32_t cr0Paging = 1u << 31;
constexpr std::uint32_t cr0WriteProtect = 1u << 16;  // read-only pages hold at privilege level 0 too
constexpr std::uint32_t cr4LargePages = 1u << 4;

// The low 16 MiB, where the image lies, in 4 KiB pages; the rest of the
// address space in 4 MiB pages.
constexpr unsigned smallPageTables = 4;
constexpr std::uint64_t smallPagesEnd = smallPageTables * largePageSize;

alignas(4096) std::uint32_t directory[1024];
alignas(4096) std::uint32_t smallPages[smallPageTables][1024];

std::uint32_t& smallPage(std::uint64_t address)
{
    return smallPages[address / largePageSize][address % largePageSize / pageSize];
}

// Every page that meets [from, to), present with flags.
void map(std::uint64_t from, std::uint64_t to, std::uint32_t flags)
{
    if (to > addressSpace) {
        to = addressSpace;
    }
    for (std::uint64_t at = from & ~(pageSize - 1); at < to && at < smallPagesEnd; at += pageSize) {
        smallPage(at) = static_cast<std::uint32_t>(at) | flags;
    }
    for (std::uint64_t at = (from > smallPagesEnd ? from : smallPagesEnd) & ~(largePageSize - 1); at < to;
         at += largePageSize) {
        directory[at / largePageSize] = static_cast<std::uint32_t>(at) | flags | largePage;
    }
}

// The pages that lie wholly within [from, to), with flags (0: absent).
void set(std::uint64_t from, std::uint64_t to, std::uint32_t flags)
{
    for (std::uint64_t at = (from + pageSize - 1) & ~(pageSize - 1); at + pageSize <= to; at += pageSize) {
        smallPage(at) = flags == 0 ? 0 : static_cast<std::uint32_t>(at) | flags;
    }
}

// The loaded segments as the program headers list them: the read-only
// ones lose their write permission, page by page, and a page that a
// writable segment shares keeps it.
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
            if (writes == 0) {
                set(segment.p_vaddr, std::uint64_t{segment.p_vaddr} + segment.p_memsz, present);
            } else {
                map(segment.p_vaddr, std::uint64_t{segment.p_vaddr} + segment.p_memsz, present | writable);
            }
        }
    }
}

}  // namespace

bool startPaging(std::uint64_t memoryTop, std::uint64_t framebufferStart, std::uint64_t framebufferEnd)
{
    if (reinterpret_cast<std::uintptr_t>(_end) > smallPagesEnd) {
        return false;
    }
    for (unsigned i = 0; i < smallPageTables; ++i) {
        directory[i] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(smallPages[i])) | present | writable;
    }
    map(0, memoryTop, present | writable);
    if (framebufferStart < framebufferEnd) {
        map(framebufferStart, framebufferEnd, present | writable);
    }
    protectImage();
    set(0, nullPage, 0);
    set(stackGuardStart(), stackBottom(), 0);

    std::uint32_t cr4 = 0;
    asm volatile("mov %%cr4, %0" : "=r"(cr4));
    asm volatile("mov %0, %%cr4" : : "r"(cr4 | cr4LargePages));
    asm volatile("mov %0, %%cr3" : : "r"(directory) : "memory");
    std::uint32_t cr0 = 0;
    asm volatile("mov %%cr0, %0" : "=r"(cr0));
    asm volatile("mov %0, %%cr0" : : "r"(cr0 | cr0Paging | cr0WriteProtect) : "memory");
    return true;
}
