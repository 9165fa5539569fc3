#include "platform/baremetal/interrupts.h"

#include "platform/baremetal/pc_timer.h"
#include "platform/baremetal/processor.h"
#include "platform/x86/port_instructions.h"

namespace {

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
// A task gate switches to another task, its stack and all.
constexpr std::uint8_t presentTaskGate = 0x85;
constexpr std::int32_t doubleFaultVector = 8;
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

void setGate(std::int32_t vector, void (*entry)(), std::uint8_t type = presentInterruptGate32)
{
    const auto offset = reinterpret_cast<std::uintptr_t>(entry);
    gates[vector] = {static_cast<std::uint16_t>(offset & 0xFFFF), codeSelector, 0, type,
                     static_cast<std::uint16_t>(offset >> 16)};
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

// Called by the timer's entry below with every register saved: the
// screen's painter, then the threads' switch.
extern "C" {
[[gnu::used]] void (*periodicHandler)() = nullptr;
[[gnu::used]] void (*tickHandler)() = nullptr;
void timerEntry();
void ignoredEntry();
void systemCallEntry();
void doubleFaultEntry();
extern void (*const exceptionEntries[exceptionVectors])();
}

// The timer's entry acknowledges the interrupt before its handlers run:
// the tick's handler may give the processor to another thread, which must
// go on getting ticks. Interrupts stay off until the iret, so a slow
// handler delays the next tick instead of nesting. Any other vector
// (a spurious IRQ7, say) returns at once. An exception's entry pushes its
// vector over the error code (0 for those without one) and ends the
// program (takeException, processor_faults.cpp); the double fault comes as
// a task of its own. A system call (int 0x80, number in %eax, arguments in
// %ebx, %ecx, %edx, %esi, %edi, %ebp) gets its result in %eax and every
// other register back, as under Linux.
asm(R"(
    .text
    .globl timerEntry, ignoredEntry, systemCallEntry, doubleFaultEntry, exceptionEntries
    // The vectors whose exceptions push an error code of their own.
    .macro exception vector
exception\vector:
    .if !(\vector == 8 || (\vector >= 10 && \vector <= 14) || \vector == 17 || \vector == 21 || \vector == 29 || \vector == 30)
    push $0
    .endif
    push $\vector
    jmp exceptionCommon
    .endm
    .irp vector, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
    exception \vector
    .endr
exceptionCommon:
    cld
    push %esp
    call takeException
doubleFaultEntry:
    cld
    call takeDoubleFault
timerEntry:
    pushal
    cld
    movb $0x20, %al
    outb %al, $0x20
    mov periodicHandler, %eax
    test %eax, %eax
    jz 1f
    call *%eax
1:
    mov tickHandler, %eax
    test %eax, %eax
    jz 2f
    call *%eax
2:
    popal
    iret
ignoredEntry:
    iret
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

    .section .rodata
    .balign 4
exceptionEntries:
    .irp vector, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
    .long exception\vector
    .endr
    .text
)");

void setUpInterruptTable()
{
    for (std::int32_t vector = 0; vector < vectorCount; ++vector) {
        setGate(vector, vector < exceptionVectors ? exceptionEntries[vector] : ignoredEntry);
    }
    prepareDoubleFaultTask(doubleFaultEntry);
    gates[doubleFaultVector] = {0, doubleFaultTaskSelector, 0, presentTaskGate, 0};
    setGate(systemCallVector, systemCallEntry, presentTrapGate32);
    const TableRegister idtr{sizeof gates - 1, gates};
    asm volatile("lidt %0" : : "m"(idtr) : "memory");
}

namespace {

bool ticking = false;

void startTimer(std::uint32_t hertz)
{
    ticking = true;
    setGate(primaryBase, timerEntry);
    remapInterruptControllers();
    const std::uint32_t count = pcTimer::inputHertz / hertz;
    outByte(pcTimer::control, channel0RateGenerator);
    outByte(pcTimer::channel0, static_cast<std::uint8_t>(count & 0xFF));
    outByte(pcTimer::channel0, static_cast<std::uint8_t>(count >> 8));
}

}  // namespace

void startPeriodicInterrupt(std::uint32_t hertz, void (*handler)())
{
    asm volatile("cli");
    periodicHandler = handler;
    startTimer(hertz);
    asm volatile("sti");
}

void switchOnTick(std::uint32_t hertz, void (*handler)())
{
    std::uint32_t flags = 0;
    asm volatile("pushfl; pop %0; cli" : "=r"(flags) : : "memory");
    tickHandler = handler;
    if (!ticking) {
        startTimer(hertz);
    }
    asm volatile("push %0; popfl" : : "r"(flags) : "memory", "cc");
}
