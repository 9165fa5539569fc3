#pragma once

#include <cstdint>
#include <random>
#include <vector>

// Intermittent contacts: a pin read from outside gives its wrong level once
// in oneIn reads on average. Each pin draws from its own generator, seeded,
// so the same seed fails the same reads.
class FlakyPins {
public:
    void add(int pin, std::uint32_t oneIn, std::uint64_t seed);
    bool empty() const { return pins_.empty(); }
    // Whether `pin` is one of them.
    bool has(int pin) const
    {
        for (const FlakyPin& flaky : pins_) {
            if (flaky.pin == pin) {
                return true;
            }
        }
        return false;
    }

    // A byte read from eight pins, the first numbered `firstPin`, with the
    // bits of `inputMask` read from outside: each flaky one may turn.
    std::uint8_t read(std::uint8_t value, int firstPin, std::uint8_t inputMask);

private:
    struct FlakyPin {
        int pin;
        std::uint32_t oneIn;
        std::mt19937_64 random;
    };

    std::vector<FlakyPin> pins_;
};
