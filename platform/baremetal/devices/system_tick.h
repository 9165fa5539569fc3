#pragma once

#include <cstdint>

// The PC timer's channel 0 calling handler about hertz times a second, on
// IRQ0 through the remapped interrupt controllers. Every other IRQ stays
// masked, so devices that the program polls never interrupt it. Interrupts
// are on once this returns.
void startPeriodicInterrupt(std::uint32_t hertz, void (*handler)());

// handler called on each tick too, after the periodic one; the timer
// started at hertz if nothing started it yet. Interrupts as they were.
void switchOnTick(std::uint32_t hertz, void (*handler)());

// handler called on each tick too, after the periodic one: the threads'
// switch. The timer started at hertz if nothing started it yet.
// Interrupts as they were.
void switchOnTick(std::uint32_t hertz, void (*handler)());
