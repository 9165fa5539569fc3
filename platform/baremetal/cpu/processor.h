#pragma once

#include <array>
#include <cstdint>

#include <asm/ldt.h>

// The processor as the program needs it, set up once before the C library
// starts: a descriptor table of our own (flat segments, the C library's
// thread segments, the program's task and the task that takes a double
// fault on a stack of its own) and the x87 and SSE units on.
void setUpProcessor();

// The descriptor table read-only from now on, but for the double-fault
// task's slot; once paging is on.
void protectDescriptorTable();

inline constexpr std::uint16_t codeSelector = 0x08;
inline constexpr std::uint16_t dataSelector = 0x10;
// A task gate with this selector switches to the double-fault task.
inline constexpr std::uint16_t doubleFaultTaskSelector = 0x48;

// The double-fault task starts at entry, on its own stack, with
// interrupts off and the paging in force now.
void prepareDoubleFaultTask(void (*entry)());

// Where the program was when the switch to the double-fault task saved it.
struct InterruptedProgram {
    std::uint32_t instruction;
    std::uint32_t stackPointer;
    std::uint32_t flags;
};
InterruptedProgram interruptedProgram();

// set_thread_area: the C library's thread-local storage as a segment in
// the descriptor table. Returns 0 or a negative errno.
int setThreadArea(user_desc* area);

// The thread segments' slots, each thread's own: saved when another
// thread takes the processor, and put back (the segment registers that
// use them loaded again) when it returns.
using ThreadSegments = std::array<std::uint64_t, 3>;
ThreadSegments threadSegments();
void useThreadSegments(const ThreadSegments& segments);
