#include "platform/baremetal/interrupts.h"

#include <cerrno>

#include "platform/baremetal/pc_timer.h"
#include "platform/x86/port_instructions.h"

namespace {

// Flat 4 GiB segments, as the loader left them, but in a table of our own:
// the loader's may lie in memory the program now uses. Then the slots the
// C library's thread segments take, as under Linux.
constexpr std::uint64_t flatCode = 0x00CF9A000000FFFF;
constexpr std::uint64_t flatData = 0x00CF92000000FFFF;
constexpr std::uint16_t codeSelector = 0x08;
constexpr std::uint16_t dataSelector = 0x10;
constexpr unsigned firstThreadSlot = 6;
constexpr unsigned threadSlots = 3;
alignas(8) std::uint64_t descriptors[firstThreadSlot + threadSlots] = {0, flatCode, flatData};

struct [[gnu::packed]] TableRegister {
    std::uint16_t limit;
    const void* base;
};

struct [[gnu::packed]] Gate {
    std::uint16_t offsetLow;
    std::uint16_t selector;
    std::uint8_t zero;
    std::uint8_t type;
    std::uint16_t offsetHigh;
};
constexpr std::uint8_t presentInterruptGate32 = 0x8E;
// A trap gate leaves the interrupt flag as it was: the timer goes on
// painting the screen while a system call waits for a key.
constexpr std::uint8_t presentTrapGate32 = 0x8F;
constexpr std::int32_t vectorCount = 256;
constexpr std::int32_t exceptionVectors = 32;
constexpr std::int32_t systemCallVector = 0x80;
alignas(8) Gate gates[vectorCount];

// The two 8259 interrupt controllers: IRQ0-7 move from vectors 8-15, where
// the CPU's exceptions lie, to 0x20-0x27, and IRQ8-15 to 0x28-0x2F.
constexpr std::uint16_t primaryCommand = 0x20;
constexpr std::uint16_t primaryData = 0x21;
constexpr std::uint16_t secondaryCommand = 0xA0;
constexpr std::uint16_t secondaryData = 0xA1;
constexpr std::uint8_t initialiseWithFourthWord = 0x11;
constexpr std::uint8_t primaryBase = 0x20;
constexpr std::uint8_t secondaryBase = 0x28;
constexpr std::uint8_t secondaryOnIrq2 = 1 << 2;
constexpr std::uint8_t secondaryCascadeIdentity = 2;
constexpr std::uint8_t mode8086 = 0x01;
constexpr std::uint8_t onlyIrq0 = 0xFE;
constexpr std::uint8_t allMasked = 0xFF;

// The system tick: the PC timer's channel 0 in mode 2, a rate generator.
constexpr std::uint8_t channel0RateGenerator = pcTimer::controlWord(0, 2);

// CPUID leaf 1, EDX: FXSAVE and SSE. CR0 and CR4 bits that turn the units on.
constexpr std::uint32_t cpuidFxsr = 1u << 24;
constexpr std::uint32_t cpuidSse = 1u << 25;
constexpr std::uint32_t cr0MonitorCoprocessor = 1u << 1;
constexpr std::uint32_t cr0Emulation = 1u << 2;
constexpr std::uint32_t cr0NumericError = 1u << 5;
constexpr std::uint32_t cr4Fxsr = 1u << 9;
constexpr std::uint32_t cr4SimdExceptions = 1u << 10;

// A thread segment: present, data, read and write; privilege level 3,
// since the C library loads its selector with a requested level of 3.
constexpr std::uint8_t threadSegmentAccess = 0x80 | 0x60 | 0x10 | 0x02;
constexpr std::uint8_t pageGranular = 0x8;
constexpr std::uint8_t bits32 = 0x4;

void setGate(std::int32_t vector, void (*entry)(), std::uint8_t type = presentInterruptGate32)
{
    const auto offset = reinterpret_cast<std::uintptr_t>(entry);
    gates[vector] = {static_cast<std::uint16_t>(offset & 0xFFFF), codeSelector, 0, type,
                     static_cast<std::uint16_t>(offset >> 16)};
}

void loadDescriptors()
{
    const TableRegister gdtr{sizeof descriptors - 1, descriptors};
    asm volatile(
        "lgdt %0\n\t"
        "ljmp %1, $1f\n"
        "1:\n\t"
        "mov %2, %%ds\n\t"
        "mov %2, %%es\n\t"
        "mov %2, %%fs\n\t"
        "mov %2, %%gs\n\t"
        "mov %2, %%ss"
        :
        : "m"(gdtr), "i"(codeSelector), "r"(static_cast<std::uint32_t>(dataSelector))
        : "memory");
}

void remapInterruptControllers()
{
    outByte(primaryCommand, initialiseWithFourthWord);
    outByte(secondaryCommand, initialiseWithFourthWord);
    outByte(primaryData, primaryBase);
    outByte(secondaryData, secondaryBase);
    outByte(primaryData, secondaryOnIrq2);
    outByte(secondaryData, secondaryCascadeIdentity);
    outByte(primaryData, mode8086);
    outByte(secondaryData, mode8086);
    outByte(primaryData, onlyIrq0);
    outByte(secondaryData, allMasked);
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

}  // namespace

// Called by the timer's entry below with every register saved.
extern "C" {
[[gnu::used]] void (*periodicHandler)() = nullptr;
void timerEntry();
void ignoredEntry();
void exceptionEntry();
void systemCallEntry();
}

// The timer's entry acknowledges the interrupt after the handler ran, so a
// slow handler delays the next tick instead of nesting. Any other vector
// (a spurious IRQ7, say) returns at once; an exception halts the machine
// rather than resetting it. A system call (int 0x80, number in %eax,
// arguments in %ebx, %ecx, %edx, %esi, %edi, %ebp) gets its result in %eax
// and every other register back, as under Linux.
asm(R"(
    .text
    .globl timerEntry, ignoredEntry, exceptionEntry, systemCallEntry
timerEntry:
    pushal
    cld
    call *periodicHandler
    movb $0x20, %al
    outb %al, $0x20
    popal
    iret
ignoredEntry:
    iret
exceptionEntry:
    cli
1:  hlt
    jmp 1b
systemCallEntry:
    push %ebp
    push %edi
    push %esi
    push %edx
    push %ecx
    push %ebx
    push %eax
    cld
    push %esp
    call answerSystemCall
    add $8, %esp
    pop %ebx
    pop %ecx
    pop %edx
    pop %esi
    pop %edi
    pop %ebp
    iret
)");

void setUpProcessor()
{
    loadDescriptors();
    for (std::int32_t vector = 0; vector < vectorCount; ++vector) {
        setGate(vector, vector < exceptionVectors ? exceptionEntry : ignoredEntry);
    }
    setGate(systemCallVector, systemCallEntry, presentTrapGate32);
    const TableRegister idtr{sizeof gates - 1, gates};
    asm volatile("lidt %0" : : "m"(idtr) : "memory");
    startFloatingPoint();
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
    const std::uint64_t base = area->base_addr;
    const std::uint64_t limit = area->limit;
    const std::uint8_t flags = (area->limit_in_pages != 0 ? pageGranular : 0) | (area->seg_32bit != 0 ? bits32 : 0);
    descriptors[slot] = (limit & 0xFFFF) | ((base & 0xFFFFFF) << 16) | (std::uint64_t{threadSegmentAccess} << 40) |
                        (((limit >> 16) & 0xF) << 48) | (std::uint64_t{flags} << 52) | ((base >> 24) << 56);
    area->entry_number = slot;
    return 0;
}

void startPeriodicInterrupt(std::uint32_t hertz, void (*handler)())
{
    asm volatile("cli");
    periodicHandler = handler;
    setGate(primaryBase, timerEntry);
    remapInterruptControllers();
    const std::uint32_t count = pcTimer::inputHertz / hertz;
    outByte(pcTimer::control, channel0RateGenerator);
    outByte(pcTimer::channel0, static_cast<std::uint8_t>(count & 0xFF));
    outByte(pcTimer::channel0, static_cast<std::uint8_t>(count >> 8));
    asm volatile("sti");
}
