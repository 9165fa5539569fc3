#pragma once

#include <cstdint>
#include <memory>

#include "sim/board_lines.h"
#include "sim/digital_register.h"
#include "sim/input_source.h"
#include "sim/pit8254.h"
#include "sim/ppi8255.h"

// The whole board at 0x300-0x30B. An access anywhere else is a bug in the
// program, not something a board would see, so it aborts.
//
// The board keeps virtual time: every access is one bus cycle, and the
// counter/timer's CLK runs at its own rate against it. The counters are
// brought up to date only when something looks at them, so an access that
// does not touch them costs one increment.
//
// Input lines can be driven from outside (a fixed byte, a script, a ramp, a
// loopback cable), and an observer can be told of every change of every
// line at its virtual time; with neither, an access costs what it did.
class SimBoard {
public:
    // The groups of input lines something outside can drive.
    enum class Inputs { portA, portCLower, digitalInputs };
    static constexpr std::uint32_t defaultBusCycleNs = 1000;
    static constexpr std::uint32_t defaultCounterClockHz = 1000000;

    void write(std::uint16_t address, std::uint8_t value);
    std::uint8_t read(std::uint16_t address);

    Ppi8255& ppi() { return ppi_; }
    const Ppi8255& ppi() const { return ppi_; }
    DigitalRegister& digitalRegister() { return digitalRegister_; }
    const DigitalRegister& digitalRegister() const { return digitalRegister_; }

    // From the next access on, the lines follow the source; nullptr leaves
    // them as they stand. A copy of the board shares its sources.
    void driveInputs(Inputs inputs, std::shared_ptr<InputSource> source);

    // Told every line's level now, then each change at its time, up to the
    // last access; observeUntilNow() covers the time since. One observer
    // at most, nullptr for none.
    void setObserver(LineObserver* observer);
    void observeUntilNow();

    // Every line now, laid out as boardLines says.
    std::uint64_t lines();

    // Virtual time: the bus cycles so far at their lengths.
    std::uint64_t nowNs() const { return nsAtCycleBase_ + (busCycles_ - cycleBase_) * busCycleNs_; }

    // Bus cycles pass without an access, as while the program computes.
    void idle(std::uint64_t busCycles) { busCycles_ += busCycles; }
    std::uint64_t busCycles() const { return busCycles_; }

    // Rates take effect from now on; a clock of 0 Hz stops CLK.
    void setBusCycle(std::uint32_t nanoseconds);
    std::uint32_t busCycleNs() const { return busCycleNs_; }
    void setCounterClock(std::uint32_t hertz);

    // CLK pulses since power-up.
    std::uint64_t counterClocks();

    // The counter/timer's pins as the bench sees them now. GATE is high
    // unless pulled low here.
    void setCounterGate(int channel, bool level);
    bool counterOut(int channel);

private:
    static constexpr int inputGroups = 3;

    void catchUpCounters();
    // Before an access: inputs and, when observed, every change up to now.
    void settleTime();
    void settleInputs(std::uint64_t nowNs);
    std::uint32_t inputLevels() const;
    void afterAccess(std::uint64_t accessNs, bool wrote);
    void observe(std::uint64_t timeNs);
    std::uint64_t linesAsTheyStand() const;
    std::uint64_t nextCounterChangeNs(std::uint64_t& clocksToIt);

    std::shared_ptr<InputSource> inputs_[inputGroups];
    bool watched_ = false;       // sources or an observer: the slow road
    bool followsBoard_ = false;  // a cable: the lines follow every write
    LineObserver* observer_ = nullptr;
    std::uint64_t observedNs_ = 0;     // changes up to here are told
    std::uint64_t observedLines_ = 0;  // as last told
    bool settledAtNow_ = true;  // inputs moved when the last access settled time
    // No counter's OUT can change before the next counter access or GATE
    // edge, so an observed access need not run them.
    bool countersQuiet_ = false;

    Ppi8255 ppi_;
    DigitalRegister digitalRegister_;
    Pit8254 counterTimer_;

    std::uint64_t busCycles_ = 0;  // accesses and idle cycles so far: now
    std::uint32_t busCycleNs_ = defaultBusCycleNs;
    std::uint64_t cycleBase_ = 0;  // the bus cycle length changed at this cycle,
    std::uint64_t nsAtCycleBase_ = 0;  // at this virtual time
    std::uint32_t counterClockHz_ = defaultCounterClockHz;
    // CLK pulses counted up to busCycle clockedCycle_, with the part of a
    // pulse left over in units of 1e-9 pulse.
    std::uint64_t clockedCycle_ = 0;
    std::uint64_t clocks_ = 0;
    std::uint64_t clockFraction_ = 0;
    std::uint64_t counterTimerClocks_ = 0;  // how far the counters have run
};
