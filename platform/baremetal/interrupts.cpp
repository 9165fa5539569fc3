#include "platform/baremetal/interrupts.h"

#include "platform/x86/port_instructions.h"

namespace {

// Flat 4 GiB segments, as the loader left them, but in a table of our own:
// the loader's may lie in memory the program now uses.
constexpr std::uint64_t flatCode = 0x00CF9A000000FFFF;
constexpr std::uint64_t flatData = 0x00CF92000000FFFF;
constexpr std::uint16_t codeSelector = 0x08;
constexpr std::uint16_t dataSelector = 0x10;
alignas(8) constexpr std::uint64_t descriptors[] = {0, flatCode, flatData};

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
constexpr std::int32_t vectorCount = 256;
constexpr std::int32_t exceptionVectors = 32;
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

// The 8254 timer: channel 0, low then high byte of the count, mode 2 (rate
// generator), binary, at 1.193182 MHz.
constexpr std::uint16_t timerChannel0 = 0x40;
constexpr std::uint16_t timerControl = 0x43;
constexpr std::uint8_t channel0RateGenerator = (0 << 6) | (3 << 4) | (2 << 1);
constexpr std::uint32_t timerInputHertz = 1193182;

void setGate(std::int32_t vector, void (*entry)())
{
    const auto offset = reinterpret_cast<std::uintptr_t>(entry);
    gates[vector] = {static_cast<std::uint16_t>(offset & 0xFFFF), codeSelector, 0, presentInterruptGate32,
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

}  // namespace

// Called by the timer's entry below with every register saved.
extern "C" {
[[gnu::used]] void (*periodicHandler)() = nullptr;
void timerEntry();
void ignoredEntry();
void exceptionEntry();
}

// The timer's entry acknowledges the interrupt after the handler ran, so a
// slow handler delays the next tick instead of nesting. Any other vector
// (a spurious IRQ7, say) returns at once; an exception halts the machine
// rather than resetting it.
asm(R"(
    .text
    .globl timerEntry, ignoredEntry, exceptionEntry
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
)");

void startPeriodicInterrupt(std::uint32_t hertz, void (*handler)())
{
    asm volatile("cli");
    periodicHandler = handler;
    loadDescriptors();
    for (std::int32_t vector = 0; vector < vectorCount; ++vector) {
        setGate(vector, vector < exceptionVectors ? exceptionEntry : ignoredEntry);
    }
    setGate(primaryBase, timerEntry);
    const TableRegister idtr{sizeof gates - 1, gates};
    asm volatile("lidt %0" : : "m"(idtr) : "memory");

    remapInterruptControllers();
    const std::uint32_t count = timerInputHertz / hertz;
    outByte(timerControl, channel0RateGenerator);
    outByte(timerChannel0, static_cast<std::uint8_t>(count & 0xFF));
    outByte(timerChannel0, static_cast<std::uint8_t>(count >> 8));
    asm volatile("sti");
}
