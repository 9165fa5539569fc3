#include "sim/pit8254.h"

namespace {

constexpr int selectShift = 6;
constexpr std::uint8_t selectReadBack = 3;
constexpr std::uint8_t accessBits = 3 << 4;  // 00: the counter-latch command

// Read-back: bits 5 and 4 are active low, bits 3-1 pick counters 2-0.
constexpr std::uint8_t readBackSkipCount = 1 << 5;
constexpr std::uint8_t readBackSkipStatus = 1 << 4;
constexpr std::uint8_t readBackCounter(int channel)
{
    return static_cast<std::uint8_t>(1 << (channel + 1));
}

}  // namespace

void Pit8254::write(int reg, std::uint8_t value)
{
    if (reg != control) {
        counters_[reg].writeCount(value);
        return;
    }
    const int select = value >> selectShift;
    if (select == selectReadBack) {
        readBack(value);
    } else if ((value & accessBits) == 0) {
        counters_[select].latchCount();
    } else {
        counters_[select].setMode(value);
    }
}

std::uint8_t Pit8254::read(int reg)
{
    if (reg == control) {
        return 0xFF;  // the control register cannot be read; the bus floats high
    }
    return counters_[reg].readCount();
}

void Pit8254::advance(std::uint64_t clocks)
{
    for (Pit8254Counter& counter : counters_) {
        counter.advance(clocks);
    }
}

void Pit8254::readBack(std::uint8_t word)
{
    for (int channel = 0; channel < channels; ++channel) {
        if ((word & readBackCounter(channel)) == 0) {
            continue;
        }
        if ((word & readBackSkipStatus) == 0) {
            counters_[channel].latchStatus();
        }
        if ((word & readBackSkipCount) == 0) {
            counters_[channel].latchCount();
        }
    }
}
