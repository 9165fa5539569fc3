#pragma once

#include <cstdint>

#include "sim/digital_register.h"
#include "sim/pit8254.h"
#include "sim/ppi8255.h"

// The whole board at 0x300-0x30B. An access anywhere else is a bug in the
// program, not something a board would see, so it aborts.
//
// The board keeps virtual time: every access is one bus cycle, and the
// counter/timer's CLK runs at its own rate against it. The counters are
// brought up to date only when something looks at them, so an access that
// does not touch them costs one increment.
class SimBoard {
public:
    static constexpr std::uint32_t defaultBusCycleNs = 1000;
    static constexpr std::uint32_t defaultCounterClockHz = 1000000;

    void write(std::uint16_t address, std::uint8_t value);
    std::uint8_t read(std::uint16_t address);

    Ppi8255& ppi() { return ppi_; }
    DigitalRegister& digitalRegister() { return digitalRegister_; }

    // Bus cycles pass without an access, as while the program computes.
    void idle(std::uint64_t busCycles) { busCycles_ += busCycles; }

    // Rates take effect from now on; a clock of 0 Hz stops CLK.
    void setBusCycle(std::uint32_t nanoseconds);
    void setCounterClock(std::uint32_t hertz);

    // CLK pulses since power-up.
    std::uint64_t counterClocks();

    // The counter/timer's pins as the bench sees them now. GATE is high
    // unless pulled low here.
    void setCounterGate(int channel, bool level);
    bool counterOut(int channel);

private:
    void catchUpCounters();

    Ppi8255 ppi_;
    DigitalRegister digitalRegister_;
    Pit8254 counterTimer_;

    std::uint64_t busCycles_ = 0;  // accesses and idle cycles so far: now
    std::uint32_t busCycleNs_ = defaultBusCycleNs;
    std::uint32_t counterClockHz_ = defaultCounterClockHz;
    // CLK pulses counted up to busCycle clockedCycle_, with the part of a
    // pulse left over in units of 1e-9 pulse.
    std::uint64_t clockedCycle_ = 0;
    std::uint64_t clocks_ = 0;
    std::uint64_t clockFraction_ = 0;
    std::uint64_t counterTimerClocks_ = 0;  // how far the counters have run
};
