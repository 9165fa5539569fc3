#include "sim/pit8254.h"

#include "sim/pit8254_control_word.h"

using namespace pit8254Word;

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
