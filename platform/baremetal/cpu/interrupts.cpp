#include "platform/baremetal/cpu/interrupts.h"

#include "platform/baremetal/cpu/paging.h"
#include "platform/baremetal/cpu/processor.h"
#include "platform/baremetal/cpu/table_writes.h"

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
// The interrupt controllers' vectors: a spurious IRQ7 or IRQ15 may come.
constexpr std::int32_t firstDeviceVector = 0x20;
constexpr std::int32_t lastDeviceVector = 0x2F;
// A page of its own, read-only once set up.
struct alignas(4096) GatePage {
    Gate entries[vectorCount];
};
GatePage gatePage;
Gate (&gates)[vectorCount] = gatePage.entries;

void setGate(std::int32_t vector, void (*entry)(), std::uint8_t type = presentInterruptGate32)
{
    const auto offset = reinterpret_cast<std::uintptr_t>(entry);
    gates[vector] = {static_cast<std::uint16_t>(offset & 0xFFFF), codeSelector, 0, type,
                     static_cast<std::uint16_t>(offset >> 16)};
}

}  // namespace

// Called by a device's entry below with every register saved.
extern "C" {
[[gnu::used]] void (*deviceHandler)() = nullptr;
void deviceEntry();
void ignoredEntry();
void unexpectedEntry();
void systemCallEntry();
void doubleFaultEntry();
extern void (*const exceptionEntries[exceptionVectors])();
}

// A device's entry saves every register around its handler, which
// acknowledges the interrupt to its controller; another of the
// controllers' vectors (a spurious IRQ7, say) returns at once. Any other
// vector the program raises with int is a general protection fault at
// that instruction, as under Linux, where the gate is not the program's. An exception's entry pushes its
// vector over the error code (0 for those without one) and ends the
// program (takeException, processor_faults.cpp); the double fault comes as
// a task of its own. A system call (int 0x80, number in %eax, arguments in
// %ebx, %ecx, %edx, %esi, %edi, %ebp) gets its result in %eax and every
// other register back, as under Linux.
asm(R"(
    .text
    .globl deviceEntry, ignoredEntry, unexpectedEntry, systemCallEntry, doubleFaultEntry, exceptionEntries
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
1:  cli
    hlt
    jmp 1b
doubleFaultEntry:
    cld
    call takeDoubleFault
1:  cli
    hlt
    jmp 1b
deviceEntry:
    pushal
    cld
    call *deviceHandler
    popal
    iret
ignoredEntry:
    iret
unexpectedEntry:
    push $0
    push $13
    subl $2, 8(%esp)
    jmp exceptionCommon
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
        setGate(vector, vector < exceptionVectors                                   ? exceptionEntries[vector]
                        : vector >= firstDeviceVector && vector <= lastDeviceVector ? ignoredEntry
                                                                                    : unexpectedEntry);
    }
    prepareDoubleFaultTask(doubleFaultEntry);
    gates[doubleFaultVector] = {0, doubleFaultTaskSelector, 0, presentTaskGate, 0};
    setGate(systemCallVector, systemCallEntry, presentTrapGate32);
    const TableRegister idtr{sizeof gates - 1, gates};
    asm volatile("lidt %0" : : "m"(idtr) : "memory");
    makeReadOnly(&gatePage, sizeof gatePage);
}

void routeDeviceInterrupt(std::int32_t vector, void (*handler)())
{
    deviceHandler = handler;
    const TableWrites writes;
    setGate(vector, deviceEntry);
}
