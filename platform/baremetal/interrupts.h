#pragma once

#include <cstdint>

#include <asm/ldt.h>

// The processor as the program needs it, set up once before the C library
// starts: descriptor tables of our own (flat segments, the C library's
// thread segments, int 0x80 for system calls, exceptions halting the
// machine) and the x87 and SSE units on.
void setUpProcessor();

// set_thread_area: the C library's thread-local storage as a segment in
// the descriptor table. Returns 0 or a negative errno.
int setThreadArea(user_desc* area);

// The PC timer's channel 0 calling handler about hertz times a second, on
// IRQ0 through the remapped interrupt controllers. Every other IRQ stays
// masked, so devices that the program polls never interrupt it. Interrupts
// are on once this returns.
void startPeriodicInterrupt(std::uint32_t hertz, void (*handler)());
