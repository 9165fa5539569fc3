#pragma once

#include <cstdint>

// The PC timer's channel 0 calling handler about hertz times a second, on
// IRQ0 through the remapped interrupt controllers. Every other IRQ stays
// masked, so devices that the program polls never interrupt it. Interrupts
// are on once this returns.
void startPeriodicInterrupt(std::uint32_t hertz, void (*handler)());

// handler called on about hertz of the ticks too, after the periodic one:
// the threads' switch. The tick itself runs from boot. Interrupts as they
// were.
void switchOnTick(std::uint32_t hertz, void (*handler)());

// The tick with nothing to do, at idleHertz, unless a handler runs already:
// so that a wait can halt the processor until the next interrupt.
inline constexpr std::uint32_t idleHertz = 1000;
void startIdleTick();

// The time between two ticks, in µs; 0 before the tick starts.
std::uint32_t tickMicroseconds();

// Halts until the next interrupt, leaving the host's processor idle; a
// short pause instead while no tick comes or interrupts are off.
void waitForInterrupt();
