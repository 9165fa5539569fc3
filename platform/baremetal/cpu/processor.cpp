#include "platform/baremetal/cpu/processor.h"

#include <cerrno>
#include <cstddef>

#include "platform/baremetal/cpu/paging.h"
#include "platform/baremetal/cpu/table_writes.h"

namespace {

// The 32-bit task state segment; the processor saves a task's registers in
// it when it switches away and loads them from it when it switches back.
struct TaskState {
    std::uint32_t previousTask;
    std::uint32_t esp0;
    std::uint32_t ss0;
    std::uint32_t esp1;
    std::uint32_t ss1;
    std::uint32_t esp2;
    std::uint32_t ss2;
    std::uint32_t cr3;
    std::uint32_t eip;
    std::uint32_t eflags;
    std::uint32_t eax, ecx, edx, ebx, esp, ebp, esi, edi;
    std::uint32_t es, cs, ss, ds, fs, gs;
    std::uint32_t ldt;
    std::uint16_t trap;
    std::uint16_t ioMapBase;
};
static_assert(sizeof(TaskState) == 104);

// The program runs as one task, so that a double fault can switch away
// from its broken stack; the double-fault task has a stack of its own.
TaskState programTask;
TaskState doubleFaultTask;
alignas(16) char doubleFaultStack[16 * 1024];

// Flat 4 GiB segments, as the loader left them, but in a table of our own:
// the loader's may lie in memory the program now uses. Then the program's
// task, the slots the C library's thread segments take, as under Linux,
// and last the double-fault task's. Each segment is marked accessed
// already: the processor would mark it on loading it, a write to a table
// that is read-only once set up.
constexpr std::uint64_t flatCode = 0x00CF9B000000FFFF;
constexpr std::uint64_t flatData = 0x00CF93000000FFFF;
constexpr std::uint16_t programTaskSelector = 0x18;
constexpr unsigned firstThreadSlot = 6;
constexpr unsigned threadSlots = 3;
constexpr unsigned slots = firstThreadSlot + threadSlots + 1;
static_assert(codeSelector == 1 * 8 && dataSelector == 2 * 8 && programTaskSelector == 3 * 8 &&
              doubleFaultTaskSelector == (slots - 1) * 8);

// The table ends its first page but for its last slot, which starts the
// next: switching to the double-fault task marks that task's slot busy, so
// that slot alone stays writable (as the task states do, which the switch
// writes) when the page before is made read-only.
constexpr std::size_t pageSize = 4096;
struct alignas(pageSize) DescriptorPages {
    std::uint8_t lead[pageSize - (slots - 1) * 8];
    std::uint64_t entries[slots];
};
DescriptorPages descriptorPages{{}, {0, flatCode, flatData}};
std::uint64_t (&descriptors)[slots] = descriptorPages.entries;
static_assert(offsetof(DescriptorPages, entries) + (slots - 1) * 8 == pageSize);

// No I/O permission map: the program runs at privilege level 0.
constexpr std::uint16_t noIoMap = sizeof(TaskState);
// Interrupts stay off in the double-fault task; bit 1 is always set.
constexpr std::uint32_t eflagsInterruptsOff = 0x2;

struct [[gnu::packed]] TableRegister {
    std::uint16_t limit;
    const void* base;
};

// CPUID leaf 1, EDX: FXSAVE and SSE. CR0 and CR4 bits that turn the units on.
constexpr std::uint32_t cpuidFxsr = 1u << 24;
constexpr std::uint32_t cpuidSse = 1u << 25;
constexpr std::uint32_t cr0MonitorCoprocessor = 1u << 1;
constexpr std::uint32_t cr0Emulation = 1u << 2;
constexpr std::uint32_t cr0NumericError = 1u << 5;
constexpr std::uint32_t cr4Fxsr = 1u << 9;
constexpr std::uint32_t cr4SimdExceptions = 1u << 10;

// A thread segment: present, data, read and write, accessed; privilege level 3,
// since the C library loads its selector with a requested level of 3.
constexpr std::uint8_t threadSegmentAccess = 0x80 | 0x60 | 0x10 | 0x02 | 0x01;
// A task's segment: present, privilege level 0, an available 32-bit task.
constexpr std::uint8_t availableTaskAccess = 0x80 | 0x09;
constexpr std::uint8_t pageGranular = 0x8;
constexpr std::uint8_t bits32 = 0x4;

constexpr std::uint64_t segmentDescriptor(std::uint32_t base, std::uint32_t limit, std::uint8_t access,
                                          std::uint8_t flags)
{
    return (limit & 0xFFFF) | ((std::uint64_t{base} & 0xFFFFFF) << 16) | (std::uint64_t{access} << 40) |
           ((std::uint64_t{limit} >> 16 & 0xF) << 48) | (std::uint64_t{flags} << 52) |
           ((std::uint64_t{base} >> 24) << 56);
}

std::uint64_t taskDescriptor(const TaskState& task)
{
    return segmentDescriptor(reinterpret_cast<std::uintptr_t>(&task), sizeof task - 1, availableTaskAccess, 0);
}

void loadDescriptors()
{
    programTask.ioMapBase = noIoMap;
    descriptors[programTaskSelector / 8] = taskDescriptor(programTask);
    descriptors[doubleFaultTaskSelector / 8] = taskDescriptor(doubleFaultTask);
    const TableRegister gdtr{sizeof descriptors - 1, descriptors};
    asm volatile(
        "lgdt %0\n\t"
        "ljmp %1, $1f\n"
        "1:\n\t"
        "mov %2, %%ds\n\t"
        "mov %2, %%es\n\t"
        "mov %2, %%fs\n\t"
        "mov %2, %%gs\n\t"
        "mov %2, %%ss\n\t"
        "ltr %w3"
        :
        : "m"(gdtr), "i"(codeSelector), "r"(static_cast<std::uint32_t>(dataSelector)),
          "r"(static_cast<std::uint32_t>(programTaskSelector))
        : "memory");
}

void startFloatingPoint()
{
    std::uint32_t eax = 1;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
    asm volatile("cpuid" : "+a"(eax), "=b"(ebx), "=c"(ecx), "=d"(edx));
    std::uint32_t cr0 = 0;
    asm volatile("mov %%cr0, %0" : "=r"(cr0));
    cr0 = (cr0 & ~cr0Emulation) | cr0MonitorCoprocessor | cr0NumericError;
    asm volatile("mov %0, %%cr0" : : "r"(cr0));
    if ((edx & cpuidFxsr) != 0 && (edx & cpuidSse) != 0) {
        std::uint32_t cr4 = 0;
        asm volatile("mov %%cr4, %0" : "=r"(cr4));
        asm volatile("mov %0, %%cr4" : : "r"(cr4 | cr4Fxsr | cr4SimdExceptions));
    }
    asm volatile("fninit");
}

std::uint32_t usableSelector(std::uint32_t selector)
{
    const std::uint32_t slot = selector >> 3;
    const bool threadSlot = slot >= firstThreadSlot && slot < firstThreadSlot + threadSlots;
    return threadSlot && descriptors[slot] == 0 ? 0 : selector;
}

}  // namespace

void setUpProcessor()
{
    loadDescriptors();
    startFloatingPoint();
}

void protectDescriptorTable()
{
    makeReadOnly(&descriptorPages, pageSize);
}

void prepareDoubleFaultTask(void (*entry)())
{
    asm volatile("mov %%cr3, %0" : "=r"(doubleFaultTask.cr3));
    doubleFaultTask.eip = reinterpret_cast<std::uintptr_t>(entry);
    doubleFaultTask.eflags = eflagsInterruptsOff;
    doubleFaultTask.esp = reinterpret_cast<std::uintptr_t>(doubleFaultStack + sizeof doubleFaultStack);
    doubleFaultTask.cs = codeSelector;
    doubleFaultTask.ds = doubleFaultTask.es = doubleFaultTask.ss = dataSelector;
    doubleFaultTask.fs = doubleFaultTask.gs = dataSelector;
    doubleFaultTask.ioMapBase = noIoMap;
}

InterruptedProgram interruptedProgram()
{
    return {programTask.eip, programTask.esp, programTask.eflags};
}

ThreadSegments threadSegments()
{
    static_assert(std::tuple_size_v<ThreadSegments> == threadSlots);
    ThreadSegments segments;
    for (unsigned slot = 0; slot < threadSlots; ++slot) {
        segments[slot] = descriptors[firstThreadSlot + slot];
    }
    return segments;
}

void useThreadSegments(const ThreadSegments& segments)
{
    // The table is read-only: written only where a slot changes, since
    // lifting the write protection costs the switch two CR0 writes.
    bool same = true;
    for (unsigned slot = 0; slot < threadSlots; ++slot) {
        same = same && descriptors[firstThreadSlot + slot] == segments[slot];
    }
    if (!same) {
        const TableWrites writes;
        for (unsigned slot = 0; slot < threadSlots; ++slot) {
            descriptors[firstThreadSlot + slot] = segments[slot];
        }
    }
    // A segment register keeps the base it was loaded with: loaded again,
    // with the null selector where its slot is empty now (loading an empty
    // one would fault).
    std::uint32_t gs = 0;
    std::uint32_t fs = 0;
    asm volatile("mov %%gs, %0; mov %%fs, %1" : "=r"(gs), "=r"(fs));
    gs = usableSelector(gs);
    fs = usableSelector(fs);
    asm volatile("mov %0, %%gs; mov %1, %%fs" : : "r"(gs), "r"(fs) : "memory");
}

int setThreadArea(user_desc* area)
{
    unsigned slot = area->entry_number;
    if (slot == static_cast<unsigned>(-1)) {
        for (slot = firstThreadSlot; slot < firstThreadSlot + threadSlots && descriptors[slot] != 0; ++slot) {
        }
        if (slot == firstThreadSlot + threadSlots) {
            return -ESRCH;
        }
    } else if (slot < firstThreadSlot || slot >= firstThreadSlot + threadSlots) {
        return -EINVAL;
    }
    const std::uint8_t flags = (area->limit_in_pages != 0 ? pageGranular : 0) | (area->seg_32bit != 0 ? bits32 : 0);
    const TableWrites writes;
    descriptors[slot] = segmentDescriptor(area->base_addr, area->limit, threadSegmentAccess, flags);
    area->entry_number = slot;
    return 0;
}
