#include "platform/baremetal/cpu/paging.h"

#include <elf.h>

#include "platform/baremetal/cpu/table_writes.h"
#include "platform/baremetal/memory/program_stack.h"

// The ELF header the linker places at the start of the image, and the
// image's end.
extern "C" const Elf32_Ehdr __ehdr_start;
extern "C" char _end[];

namespace {

constexpr std::uint32_t present = 1u << 0;
constexpr std::uint32_t writable = 1u << 1;
constexpr std::uint32_t largePage = 1u << 7;  // a directory entry that maps 4 MiB itself
// Bits the processor leaves to us: the page is the program's, though not
// present (PROT_NONE); the page holds the layer's own tables, which
// mprotect and munmap leave alone.
constexpr std::uint32_t keptAbsent = 1u << 9;
constexpr std::uint32_t layerOwn = 1u << 10;
constexpr std::uint32_t pageSize = 4096;
constexpr std::uint64_t largePageSize = 4 * 1024 * 1024;
constexpr std::uint64_t addressSpace = std::uint64_t{1} << 32;
constexpr std::uint32_t cr0Paging = 1u << 31;
constexpr std::uint32_t cr0WriteProtect = 1u << 16;  // read-only pages hold at privilege level 0 too
constexpr std::uint32_t cr4LargePages = 1u << 4;
// Below the image, where a Linux program has nothing mapped, only the
// colour text buffer the text screen writes.
constexpr std::uint32_t lowMemoryEnd = programSpaceStart;
constexpr std::uint32_t textBufferStart = 0xB8000;
constexpr std::uint32_t textBufferEnd = 0xC0000;

// The 4 MiB regions that the image reaches (up to 16 MiB) in 4 KiB pages;
// the rest of the address space in 4 MiB pages. Only the regions needed
// are filled: every entry costs start-up time.
constexpr unsigned smallPageTables = 4;
std::uint32_t smallPagesEnd = 0;

alignas(4096) std::uint32_t directory[1024];
// The tables one after the other: entry N maps the page at N * 4 KiB.
alignas(4096) std::uint32_t smallPages[smallPageTables * 1024];

// Tables for 4 MiB pages split on their first change, 128 MiB worth.
constexpr unsigned splitTableCount = 32;
alignas(4096) std::uint32_t splitTables[splitTableCount][1024];
unsigned splitTablesUsed = 0;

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
    leaveOut(0, textBufferStart);
    leaveOut(textBufferEnd, lowMemoryEnd);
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
    makeReadOnly(directory, sizeof directory);
    makeReadOnly(smallPages, sizeof smallPages);
    makeReadOnly(splitTables, sizeof splitTables);
    return true;
}

void makeReadOnly(const void* start, std::size_t size)
{
    const TableWrites writes;
    const auto from = reinterpret_cast<std::uintptr_t>(start);
    for (std::uintptr_t at = from & ~std::uintptr_t{pageSize - 1}; at < from + size && at < smallPagesEnd;
         at += pageSize) {
        smallPages[at / pageSize] = (smallPages[at / pageSize] & ~writable) | layerOwn;
        asm volatile("invlpg (%0)" : : "r"(at) : "memory");
    }
}

namespace {

// The entry that maps the page at address: a small page's, else the 4 MiB
// page's own, else that of the table it was split into.
// nullptr where nothing is mapped.
std::uint32_t* entryOf(std::uint64_t address)
{
    if (address < smallPagesEnd) {
        return &smallPages[address / pageSize];
    }
    std::uint32_t& large = directory[address / largePageSize];
    if ((large & present) == 0) {
        return nullptr;
    }
    if ((large & largePage) != 0) {
        return &large;
    }
    auto* table = reinterpret_cast<std::uint32_t*>(large & ~(pageSize - 1));
    return &table[(address % largePageSize) / pageSize];
}

// The 4 MiB page at address in small pages, as it was; false when no table
// is left. Called with the tables writable.
bool split(std::uint64_t address)
{
    std::uint32_t& large = directory[address / largePageSize];
    if (splitTablesUsed == splitTableCount) {
        return false;
    }
    std::uint32_t* table = splitTables[splitTablesUsed++];
    const std::uint32_t start = large & ~static_cast<std::uint32_t>(largePageSize - 1);
    const std::uint32_t flags = large & (present | writable);
    for (std::uint32_t i = 0; i < 1024; ++i) {
        table[i] = (start + i * pageSize) | flags;
    }
    large = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(table)) | present | writable;
    return true;
}

}  // namespace

bool pagesAllow(std::uintptr_t from, std::uintptr_t to, bool write)
{
    const std::uint32_t needed = write ? present | writable : present;
    for (std::uint64_t at = from & ~std::uintptr_t{pageSize - 1}; at < to; at += pageSize) {
        const std::uint32_t* entry = entryOf(at);
        if (entry == nullptr || (*entry & needed) != needed) {
            return false;
        }
    }
    return true;
}

bool pagesMapped(std::uintptr_t from, std::uintptr_t to)
{
    for (std::uint64_t at = from & ~std::uintptr_t{pageSize - 1}; at < to; at += pageSize) {
        const std::uint32_t* entry = entryOf(at);
        if (entry == nullptr || (*entry & (present | keptAbsent)) == 0 || (*entry & layerOwn) != 0) {
            return false;
        }
    }
    return true;
}

bool setPageAccess(std::uintptr_t from, std::uintptr_t to, PageAccess access)
{
    constexpr std::uint32_t flagsOf[] = {0, keptAbsent, present, present | writable};
    const std::uint32_t flags = flagsOf[static_cast<int>(access)];
    const TableWrites writes;
    for (std::uint64_t at = from & ~std::uintptr_t{pageSize - 1}; at < to; at += pageSize) {
        std::uint32_t* entry = entryOf(at);
        if (entry == nullptr || (*entry & layerOwn) != 0) {
            continue;
        }
        if ((*entry & largePage) != 0) {
            // Left whole when it already allows what is asked.
            if ((*entry & (present | writable)) == flags) {
                at = (at | (largePageSize - 1)) + 1 - pageSize;
                continue;
            }
            if (!split(at)) {
                return false;
            }
            entry = entryOf(at);
        }
        *entry = static_cast<std::uint32_t>(at) | flags;
    }
    // Every translation that may have changed goes.
    std::uint32_t cr3 = 0;
    asm volatile("mov %%cr3, %0\n\tmov %0, %%cr3" : "=r"(cr3) : : "memory");
    return true;
}
