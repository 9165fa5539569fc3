#pragma once

#include <cstdint>

// The registers as systemCallEntry (interrupts.cpp) pushed them: the call's
// number and its arguments in order.
struct SystemCallFrame {
    std::uint32_t number;
    std::uint32_t a;  // %ebx
    std::uint32_t b;  // %ecx
    std::uint32_t c;  // %edx
    std::uint32_t d;  // %esi
    std::uint32_t e;  // %edi
    std::uint32_t f;  // %ebp
};
