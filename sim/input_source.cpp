#include "sim/input_source.h"

#include <algorithm>

std::uint8_t ScriptedInput::levelsAt(const DrivenPins&, std::uint64_t nowNs)
{
    while (current_ < steps_.size() && steps_[current_].timeNs <= nowNs) {
        ++current_;
    }
    return current_ == 0 ? 0xFF : steps_[current_ - 1].value;
}

std::uint64_t ScriptedInput::nextChangeAfter(std::uint64_t afterNs) const
{
    for (std::size_t i = current_; i < steps_.size(); ++i) {
        if (steps_[i].timeNs > afterNs) {
            return steps_[i].timeNs;
        }
    }
    return never;
}

std::uint8_t RampInput::levelsAt(const DrivenPins&, std::uint64_t nowNs)
{
    if (nowNs >= stepAt_) {
        ++value_;
        stepAt_ = never;
    }
    return value_;
}

std::uint64_t RampInput::nextChangeAfter(std::uint64_t afterNs) const
{
    // A step already due is due now.
    return stepAt_ == never ? never : std::max(stepAt_, afterNs);
}

bool RampInput::readEnded(std::uint64_t endNs)
{
    if (stepAt_ != never) {
        ++value_;  // two reads before anyone looked: the first step is due
    }
    stepAt_ = endNs;
    return true;
}

std::uint8_t WiredInput::levelsAt(const DrivenPins& pins, std::uint64_t)
{
    std::uint8_t levels = 0xFF;
    for (const Wire& wire : wires_) {
        if (!pins.drivenLevel(wire.from)) {
            levels &= static_cast<std::uint8_t>(~(1u << (wire.to - firstPin_)));
        }
    }
    return levels;
}

bool WiredInput::readsPin(int pin) const
{
    return std::any_of(wires_.begin(), wires_.end(), [pin](const Wire& wire) { return wire.from == pin; });
}
