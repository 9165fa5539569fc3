#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "sim/board_lines.h"
#include "sim/counter_clock.h"
#include "sim/digital_register.h"
#include "sim/driven_pins.h"
#include "sim/flaky_pins.h"
#include "sim/input_source.h"
#include "sim/pit8254.h"
#include "sim/ppi8255.h"

// The whole board at 0x300-0x30B. An access anywhere else is a bug in the
// program, not something a board would see, so it aborts.
//
// The board keeps virtual time: every access is one bus cycle, and each
// counter's CLK runs at its own rate against it. The counters are brought up
// to date only when something looks at them, so an access that does not
// touch them costs one increment.
//
// Input lines can be driven from outside (a fixed byte, a script, a ramp,
// wires from the board's own pins), and an observer can be told of every
// change of every line at its virtual time; with neither, an access costs
// what it did. With them, the board works through what happens in time
// order, but only when the next thing is due.
class SimBoard : public DrivenPins {
public:
    // The groups of input lines something outside can drive: a port's eight
    // lines, the digital register's inputs, or one counter's GATE (bit 0).
    enum class Inputs { portA, portB, portC, digitalInputs, gate0, gate1, gate2 };
    static constexpr std::uint32_t defaultBusCycleNs = 1000;
    static constexpr std::uint32_t defaultCounterClockHz = CounterClock::defaultHz;

    void write(std::uint16_t address, std::uint8_t value);
    std::uint8_t read(std::uint16_t address);

    Ppi8255& ppi() { return ppi_; }
    const Ppi8255& ppi() const { return ppi_; }
    DigitalRegister& digitalRegister() { return digitalRegister_; }
    const DigitalRegister& digitalRegister() const { return digitalRegister_; }
    // Brought up to date only by an access or lines(): look after one.
    const Pit8254& counterTimer() const { return counterTimer_; }

    // From the next access on, the lines follow the source; nullptr leaves
    // them as they stand. A copy of the board shares its sources.
    void driveInputs(Inputs inputs, std::shared_ptr<InputSource> source);

    // The counter counts the falling edges of a pin (a boardLines index)
    // in place of its own clock; -1 gives it its own clock back. Wires must
    // not loop through the counters: an edge would have no time to settle.
    void wireCounterClock(int channel, int pin);

    // A pin read from a port or the digital register gives its wrong level
    // once in oneIn reads on average, the same reads for the same seed.
    void makeFlaky(int pin, std::uint32_t oneIn, std::uint64_t seed);

    // Told every line's level now, then each change at its time, up to the
    // last access; observeUntilNow() covers the time since. One observer
    // at most, nullptr for none.
    void setObserver(LineObserver* observer);
    void observeUntilNow();

    // Every line now, laid out as boardLines says.
    std::uint64_t lines();

    // The level a wire from this pin carries now: an output's level; a port
    // line set to input drives nothing, so the far end floats high.
    bool drivenLevel(int pin) const override;

    // Virtual time: the bus cycles so far at their lengths.
    std::uint64_t nowNs() const { return nsAtCycleBase_ + (busCycles_ - cycleBase_) * busCycleNs_; }

    // Bus cycles pass without an access, as while the program computes.
    // Time ends at lastNs, the last nanosecond std::chrono's clocks count:
    // an idle that would pass it stops as on what is not modelled, rather
    // than the clocks going back past zero.
    static constexpr std::uint64_t lastNs = INT64_MAX;
    void idle(std::uint64_t busCycles)
    {
        if (busCycles > (lastNs - std::min(nowNs(), lastNs)) / busCycleNs_) {
            stopAtTimesEnd();
        }
        busCycles_ += busCycles;
    }
    std::uint64_t busCycles() const { return busCycles_; }

    // Rates take effect from now on; a clock of 0 Hz stops CLK.
    void setBusCycle(std::uint32_t nanoseconds);
    std::uint32_t busCycleNs() const { return busCycleNs_; }
    void setCounterClock(std::uint32_t hertz);  // every channel's
    void setChannelClock(int channel, std::uint32_t hertz);

    // Channel 0's own CLK pulses since power-up.
    std::uint64_t counterClocks();

    // The counter/timer's pins as the bench sees them now. GATE is high
    // unless pulled low here.
    void setCounterGate(int channel, bool level);
    bool counterOut(int channel);

private:
    [[noreturn]] void stopAtTimesEnd() const;
    static constexpr int inputGroups = 7;
    static constexpr int channels = Pit8254::channels;
    static constexpr int handshakeSteps = 6;

    // A channel's CLK: its own clock, or a wired pin.
    struct ChannelClock {
        CounterClock own;
        std::uint64_t counted = 0;  // own pulses the counter has run
        int wiredFrom = -1;
        bool lastLevel = true;
    };

    void advanceCountersTo(std::uint64_t timeNs);
    // Up to now before a look or a change: watched, every event in time
    // order; else only the counters run on.
    void catchUp();
    // Everything up to timeNs in time order: scripts' steps, counter edges
    // and what the wires carry from them, each told at its time.
    void runTo(std::uint64_t timeNs);
    std::uint64_t nextEventNs();
    // The driven lines at timeNs, wires followed until they stand still;
    // true when a counter moved (a GATE or a CLK edge) or a handshake pin.
    bool settleInputs(std::uint64_t timeNs);
    bool applyInputs(int group, std::uint8_t levels);
    void afterWrite(std::uint64_t accessNs, bool toCounters);
    void observe(std::uint64_t timeNs);
    std::uint64_t linesAsTheyStand() const;
    std::uint8_t flakyRead(std::uint16_t address, std::uint8_t value);
    void refuseFlakyOutputs(std::uint8_t modeWord);
    // Which road an access takes (watched or not) and which counters' OUT
    // edges are events, after a source, wire, observer or fault changed.
    void chooseWatching();

    std::shared_ptr<InputSource> inputs_[inputGroups];
    int activeGroups_[inputGroups] = {};
    int activeCount_ = 0;
    bool watched_ = false;       // sources, wires or an observer: the slow road
    bool followsBoard_ = false;  // wires: the lines follow every write
    bool outMatters_[channels] = {};  // a channel's edges are watched or wired on
    LineObserver* observer_ = nullptr;
    std::uint64_t observedLines_ = 0;  // as last told
    std::uint64_t settledNs_ = 0;      // everything up to here is done
    std::uint64_t nextEventNs_ = 0;
    bool nextEventKnown_ = false;
    FlakyPins flaky_;

    Ppi8255 ppi_;
    DigitalRegister digitalRegister_;
    Pit8254 counterTimer_;
    ChannelClock clocks_[channels];

    std::uint64_t busCycles_ = 0;  // accesses and idle cycles so far: now
    std::uint32_t busCycleNs_ = defaultBusCycleNs;
    std::uint64_t cycleBase_ = 0;  // the bus cycle length changed at this cycle,
    std::uint64_t nsAtCycleBase_ = 0;  // at this virtual time
};
