#include "sim/flaky_pins.h"

void FlakyPins::add(int pin, std::uint32_t oneIn, std::uint64_t seed)
{
    pins_.push_back(FlakyPin{pin, oneIn, std::mt19937_64(seed)});
}

std::uint8_t FlakyPins::read(std::uint8_t value, int firstPin, std::uint8_t inputMask)
{
    for (FlakyPin& flaky : pins_) {
        const int bit = flaky.pin - firstPin;
        if (bit < 0 || bit > 7) {
            continue;
        }
        // A contact matters only where the pin is read from outside.
        if (((inputMask >> bit) & 1) != 0 && flaky.random() % flaky.oneIn == 0) {
            value ^= static_cast<std::uint8_t>(1u << bit);
        }
    }
    return value;
}
