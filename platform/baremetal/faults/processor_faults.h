#pragma once

#include <cstdint>

// A processor exception ends the program as the signal Linux would send
// for it ends a Linux program: one line on the screen and on COM1 naming
// the program, the fault and its address ("board-shell: segmentation fault
// at 0x00000000 (null pointer)", "... stack overflow at 0x..."), then the
// exit status 128 + that signal (139 for SIGSEGV, 136 for SIGFPE, 132 for
// SIGILL). A second line, on COM1 alone, gives the registers: EIP, ESP,
// EFLAGS, CR2 and the error code. The entries in interrupts.cpp call these.

// The registers an exception's entry pushed, lowest first.
struct ExceptionFrame {
    std::uint32_t vector;
    std::uint32_t errorCode;
    std::uint32_t instruction;
    std::uint32_t codeSegment;
    std::uint32_t flags;
};

extern "C" [[noreturn]] void takeException(const ExceptionFrame* frame);
// In the double-fault task: the program's registers are in its task state.
extern "C" [[noreturn]] void takeDoubleFault();
