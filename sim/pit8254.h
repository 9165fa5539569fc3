#pragma once

#include <cstdint>

#include "sim/pit8254_counter.h"

// An 8254-compatible counter/timer: three counters on one CLK input and a
// shared control register, as software sees them through the four registers.
class Pit8254 {
public:
    static constexpr int channels = 3;
    static constexpr int control = 3;

    void write(int reg, std::uint8_t value);
    std::uint8_t read(int reg);

    // CLK pulses reach all three counters alike.
    void advance(std::uint64_t clocks);

    Pit8254Counter& counter(int channel) { return counters_[channel]; }
    const Pit8254Counter& counter(int channel) const { return counters_[channel]; }

private:
    void readBack(std::uint8_t word);

    Pit8254Counter counters_[channels];
};
