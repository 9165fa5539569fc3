#pragma once

#include <cstdint>

#if !defined(__x86_64__) && !defined(__i386__)
#error "The board is reached with the x86 in and out instructions: build for x86 (i386 or x86_64)."
#endif

// The x86 byte-wide port instructions, one access each. The caller must
// hold the I/O privilege for the port.
inline void outByte(std::uint16_t port, std::uint8_t value)
{
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

inline std::uint8_t inByte(std::uint16_t port)
{
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}
