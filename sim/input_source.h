#pragma once

#include <cstdint>
#include <vector>

#include "sim/driven_pins.h"
#include "sim/input_script.h"

// What drives a group of the board's input lines from outside: a fixed
// byte, a script in virtual time, a ramp that steps on with every read, or a
// loopback cable from the board's own pins.
class InputSource {
public:
    static constexpr std::uint64_t never = UINT64_MAX;

    virtual ~InputSource() = default;

    // The lines at virtual time nowNs, as the board's pins now stand; time
    // never goes back from one call to the next.
    virtual std::uint8_t levelsAt(const DrivenPins& pins, std::uint64_t nowNs) = 0;

    // When the lines next change by themselves after afterNs, or never.
    virtual std::uint64_t nextChangeAfter(std::uint64_t) const { return never; }

    // A read of these lines took the bus cycle that ends at endNs; true
    // when that moved the next change.
    virtual bool readEnded(std::uint64_t) { return false; }

    // The lines follow the board's pins, so they change with every write.
    virtual bool followsBoard() const { return false; }

    // The lines follow this pin (a boardLines index), so they change with
    // its edges too.
    virtual bool readsPin(int) const { return false; }
};

class FixedInput : public InputSource {
public:
    explicit FixedInput(std::uint8_t value) : value_(value) {}
    std::uint8_t levelsAt(const DrivenPins&, std::uint64_t) override { return value_; }

private:
    std::uint8_t value_;
};

// Each step's value holds from its time until the next step's; before the
// first step the lines float high.
class ScriptedInput : public InputSource {
public:
    explicit ScriptedInput(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}
    std::uint8_t levelsAt(const DrivenPins&, std::uint64_t nowNs) override;
    std::uint64_t nextChangeAfter(std::uint64_t afterNs) const override;

private:
    std::vector<ScriptStep> steps_;
    std::size_t current_ = 0;  // steps_[current_ - 1] holds now; 0: none yet
};

// Wires from the board's own pins to some of a group's lines (bit 0 being
// the group's first pin); lines no wire reaches float high, and so do those
// whose source pin is set to input.
struct Wire {
    int from;  // pins as boardLines numbers them
    int to;
};

class WiredInput : public InputSource {
public:
    WiredInput(std::vector<Wire> wires, int firstPin) : wires_(std::move(wires)), firstPin_(firstPin) {}
    std::uint8_t levelsAt(const DrivenPins& pins, std::uint64_t nowNs) override;
    bool followsBoard() const override { return true; }
    bool readsPin(int pin) const override;

private:
    std::vector<Wire> wires_;
    int firstPin_;
};

// 0x00 first, then one more with every read, wrapping after 0xFF. The lines
// step on when the read's bus cycle ends, so the read saw the old value.
class RampInput : public InputSource {
public:
    std::uint8_t levelsAt(const DrivenPins&, std::uint64_t nowNs) override;
    std::uint64_t nextChangeAfter(std::uint64_t afterNs) const override;
    bool readEnded(std::uint64_t endNs) override;

private:
    std::uint8_t value_ = 0;
    std::uint64_t stepAt_ = never;
};
