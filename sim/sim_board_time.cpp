#include "sim/sim_board.h"

#include <algorithm>

// The channels' clocks and the events in time order: what runs the board's
// virtual time on between accesses.

void SimBoard::setCounterClock(std::uint32_t hertz)
{
    for (int channel = 0; channel < channels; ++channel) {
        setChannelClock(channel, hertz);
    }
}

void SimBoard::setChannelClock(int channel, std::uint32_t hertz)
{
    catchUp();
    clocks_[channel].own.setRate(nowNs(), hertz);
    nextEventKnown_ = false;
}

std::uint64_t SimBoard::counterClocks()
{
    return clocks_[0].own.pulsesAt(nowNs());
}

void SimBoard::advanceCountersTo(std::uint64_t timeNs)
{
    for (int channel = 0; channel < channels; ++channel) {
        ChannelClock& clock = clocks_[channel];
        if (clock.wiredFrom >= 0) {
            continue;
        }
        const std::uint64_t pulses = clock.own.pulsesAt(timeNs);
        if (pulses > clock.counted) {
            counterTimer_.counter(channel).advance(pulses - clock.counted);
            clock.counted = pulses;
        }
    }
}

void SimBoard::catchUp()
{
    if (watched_) {
        runTo(nowNs());
    } else {
        advanceCountersTo(nowNs());
    }
}

std::uint64_t SimBoard::nextEventNs()
{
    if (nextEventKnown_) {
        return nextEventNs_;
    }
    std::uint64_t next = InputSource::never;
    for (int i = 0; i < activeCount_; ++i) {
        next = std::min(next, inputs_[activeGroups_[i]]->nextChangeAfter(settledNs_));
    }
    for (int channel = 0; channel < channels; ++channel) {
        if (!outMatters_[channel] || clocks_[channel].wiredFrom >= 0) {
            continue;
        }
        const std::uint64_t clocks = counterTimer_.counter(channel).clocksToOutChange();
        if (clocks != 0) {
            const ChannelClock& clock = clocks_[channel];
            next = std::min(next, clock.own.pulseTimeNs(clock.counted + clocks, InputSource::never));
        }
    }
    nextEventNs_ = next;
    nextEventKnown_ = true;
    return next;
}

void SimBoard::runTo(std::uint64_t timeNs)
{
    for (std::uint64_t next = nextEventNs(); next <= timeNs; next = nextEventNs()) {
        advanceCountersTo(next);
        settleInputs(next);
        if (observer_ != nullptr) {
            observe(next);
        }
        settledNs_ = next;
        nextEventKnown_ = false;
    }
    // Nothing happens before the next event: the counters may run on
    // unwatched, and the time a change is looked for from stays.
    advanceCountersTo(timeNs);
    settledNs_ = std::max(settledNs_, timeNs);
}

bool SimBoard::settleInputs(std::uint64_t timeNs)
{
    // Wires never loop through the counters, so each round settles at
    // least one more counter; a round that moved nothing ends it. A
    // handshake through the wires (OBF to STB, IBF to ACK) takes a round a
    // step, and its flip-flops move only once each way.
    bool countersMoved = false;
    for (int round = 0; round <= channels + handshakeSteps; ++round) {
        bool moved = false;
        for (int i = 0; i < activeCount_; ++i) {
            const int group = activeGroups_[i];
            moved = applyInputs(group, inputs_[group]->levelsAt(*this, timeNs)) || moved;
        }
        for (int channel = 0; channel < channels; ++channel) {
            ChannelClock& clock = clocks_[channel];
            if (clock.wiredFrom < 0) {
                continue;
            }
            const bool level = drivenLevel(clock.wiredFrom);
            if (level != clock.lastLevel) {
                clock.lastLevel = level;
                if (!level) {
                    // The 8254 counts on CLK's falling edge.
                    counterTimer_.counter(channel).advance(1);
                    moved = true;
                }
            }
        }
        if (!moved) {
            break;
        }
        countersMoved = true;
    }
    return countersMoved;
}

void SimBoard::wireCounterClock(int channel, int pin)
{
    catchUp();
    ChannelClock& clock = clocks_[channel];
    if (clock.wiredFrom >= 0 && pin < 0) {
        // Its own clock takes over from here.
        clock.counted = clock.own.pulsesAt(nowNs());
    }
    clock.wiredFrom = pin;
    clock.lastLevel = pin < 0 || drivenLevel(pin);
    chooseWatching();
}
