#include "sim/sim_board.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "board/ports.h"

namespace {

constexpr std::uint64_t nanosecondsPerSecond = 1000000000;

[[noreturn]] void outsideBoard(const char* what, std::uint16_t address)
{
    std::fprintf(stderr, "simulated board: %s of port 0x%03X, outside the board's 0x%03X-0x%03X\n", what, address,
                 ports::boardFirst, ports::boardLast);
    std::abort();
}

bool isPpi(std::uint16_t address)
{
    return address >= ports::ppiBase && address <= ports::ppiControl;
}

bool isCounter(std::uint16_t address)
{
    return address >= ports::counterBase && address <= ports::counterControl;
}

}  // namespace

void SimBoard::write(std::uint16_t address, std::uint8_t value)
{
    std::uint64_t accessNs = 0;
    if (watched_) {
        settleTime();
        accessNs = nowNs();
    }
    if (address == ports::digitalRegister) {
        digitalRegister_.write(value);
    } else if (isPpi(address)) {
        ppi_.write(address - ports::ppiBase, value);
    } else if (isCounter(address)) {
        catchUpCounters();
        counterTimer_.write(address - ports::counterBase, value);
        countersQuiet_ = false;
    } else if (address < ports::boardFirst || address > ports::boardLast) {
        outsideBoard("write", address);
    }
    // 0x301-0x303: nothing answers there.
    ++busCycles_;
    if (watched_) {
        afterAccess(accessNs, true);
    }
}

std::uint8_t SimBoard::read(std::uint16_t address)
{
    std::uint64_t accessNs = 0;
    if (watched_) {
        settleTime();
        accessNs = nowNs();
    }
    std::uint8_t value = 0xFF;  // an undriven data bus reads high
    if (address == ports::digitalRegister) {
        value = digitalRegister_.read();
    } else if (isPpi(address)) {
        value = ppi_.read(address - ports::ppiBase);
    } else if (isCounter(address)) {
        catchUpCounters();
        value = counterTimer_.read(address - ports::counterBase);
        countersQuiet_ = false;
    } else if (address < ports::boardFirst || address > ports::boardLast) {
        outsideBoard("read", address);
    }
    ++busCycles_;
    if (watched_) {
        // A ramp steps on once its read is over.
        InputSource* source = address == ports::ppiPortA         ? inputs_[0].get()
                              : address == ports::ppiPortC       ? inputs_[1].get()
                              : address == ports::digitalRegister ? inputs_[2].get()
                                                                  : nullptr;
        if (source != nullptr) {
            source->readEnded(nowNs());
        }
        // A read moves no pin: only inputs that moved at this access, or a
        // counter edge falling on it, are left to tell.
        if (settledAtNow_ || !countersQuiet_) {
            afterAccess(accessNs, false);
        }
    }
    return value;
}

void SimBoard::setBusCycle(std::uint32_t nanoseconds)
{
    // Edges still to be told are timed at the old rate.
    if (observer_ != nullptr) {
        settleTime();
        observe(nowNs());
    }
    counterClocks();
    nsAtCycleBase_ = nowNs();
    cycleBase_ = busCycles_;
    busCycleNs_ = nanoseconds;
}

void SimBoard::setCounterClock(std::uint32_t hertz)
{
    if (observer_ != nullptr) {
        settleTime();
        observe(nowNs());
    }
    counterClocks();
    counterClockHz_ = hertz;
}

std::uint64_t SimBoard::counterClocks()
{
    const std::uint64_t cycles = busCycles_ - clockedCycle_;
    const std::uint64_t perCycle = std::uint64_t{busCycleNs_} * counterClockHz_;  // 1e9 is one pulse
    clockedCycle_ = busCycles_;
    if (cycles == 0 || perCycle == 0) {
        return clocks_;
    }
    if (cycles <= (UINT64_MAX - clockFraction_) / perCycle) {
        const std::uint64_t scaled = cycles * perCycle + clockFraction_;
        clocks_ += scaled / nanosecondsPerSecond;
        clockFraction_ = scaled % nanosecondsPerSecond;
    } else {
        // A long idle stretch at a fast clock: too wide for 64 bits.
        const unsigned __int128 scaled = static_cast<unsigned __int128>(cycles) * perCycle + clockFraction_;
        clocks_ += static_cast<std::uint64_t>(scaled / nanosecondsPerSecond);
        clockFraction_ = static_cast<std::uint64_t>(scaled % nanosecondsPerSecond);
    }
    return clocks_;
}

void SimBoard::setCounterGate(int channel, bool level)
{
    if (watched_) {
        settleTime();
    }
    catchUpCounters();
    counterTimer_.counter(channel).setGate(level);
    countersQuiet_ = false;
    if (observer_ != nullptr) {
        observe(nowNs());
    }
}

bool SimBoard::counterOut(int channel)
{
    catchUpCounters();
    return counterTimer_.counter(channel).out();
}

void SimBoard::catchUpCounters()
{
    const std::uint64_t now = counterClocks();
    counterTimer_.advance(now - counterTimerClocks_);
    counterTimerClocks_ = now;
}

void SimBoard::driveInputs(Inputs inputs, std::shared_ptr<InputSource> source)
{
    inputs_[static_cast<int>(inputs)] = std::move(source);
    followsBoard_ = false;
    bool driven = false;
    for (const std::shared_ptr<InputSource>& each : inputs_) {
        driven = driven || each != nullptr;
        followsBoard_ = followsBoard_ || (each != nullptr && each->followsBoard());
    }
    watched_ = driven || observer_ != nullptr;
    settleInputs(nowNs());
}

void SimBoard::setObserver(LineObserver* observer)
{
    observer_ = observer;
    watched_ = observer_ != nullptr;
    for (const std::shared_ptr<InputSource>& each : inputs_) {
        watched_ = watched_ || each != nullptr;
    }
    if (observer_ != nullptr) {
        settleInputs(nowNs());
        observedNs_ = nowNs();
        observedLines_ = lines();
        observer_->linesChanged(observedNs_, observedLines_);
    }
}

void SimBoard::observeUntilNow()
{
    if (observer_ != nullptr) {
        settleTime();
        observe(nowNs());
    }
}

std::uint64_t SimBoard::lines()
{
    catchUpCounters();
    return linesAsTheyStand();
}

std::uint64_t SimBoard::linesAsTheyStand() const
{
    std::uint64_t counterPins = 0;
    for (int channel = 0; channel < Pit8254::channels; ++channel) {
        const Pit8254Counter& counter = counterTimer_.counter(channel);
        counterPins |= std::uint64_t{counter.out()} << (boardLines::counterOutShift + channel);
        counterPins |= std::uint64_t{counter.gate()} << (boardLines::counterGateShift + channel);
    }
    return std::uint64_t{ppi_.pins(Ppi8255::portA)} << boardLines::portAShift
           | std::uint64_t{ppi_.pins(Ppi8255::portB)} << boardLines::portBShift
           | std::uint64_t{ppi_.pins(Ppi8255::portC)} << boardLines::portCShift
           | std::uint64_t{digitalRegister_.outputLines()} << boardLines::digitalOutShift
           | std::uint64_t{digitalRegister_.read()} << boardLines::digitalInShift | counterPins;
}

void SimBoard::settleInputs(std::uint64_t nowNs)
{
    if (inputs_[0] != nullptr) {
        ppi_.setInputLines(Ppi8255::portA, inputs_[0]->levelsAt(*this, nowNs));
    }
    if (inputs_[1] != nullptr) {
        const std::uint8_t lower = inputs_[1]->levelsAt(*this, nowNs) & 0x0F;
        ppi_.setInputLines(Ppi8255::portC, static_cast<std::uint8_t>((ppi_.inputLines(Ppi8255::portC) & 0xF0) | lower));
    }
    if (inputs_[2] != nullptr) {
        digitalRegister_.setInputLines(inputs_[2]->levelsAt(*this, nowNs));
    }
}

std::uint32_t SimBoard::inputLevels() const
{
    return std::uint32_t{ppi_.inputLines(Ppi8255::portA)} | std::uint32_t{ppi_.inputLines(Ppi8255::portC)} << 8
           | std::uint32_t{digitalRegister_.read()} << 16;
}

void SimBoard::settleTime()
{
    const std::uint64_t now = nowNs();
    if (observer_ == nullptr) {
        settleInputs(now);
        return;
    }
    // Every change between the last access and this one, in time order: a
    // script's steps, a ramp's step, the counters' edges.
    for (;;) {
        std::uint64_t sourceNs = InputSource::never;
        for (const std::shared_ptr<InputSource>& each : inputs_) {
            if (each != nullptr) {
                sourceNs = std::min(sourceNs, each->nextChangeAfter(observedNs_));
            }
        }
        std::uint64_t clocks = 0;
        const std::uint64_t counterNs = nextCounterChangeNs(clocks);
        const std::uint64_t next = std::min(sourceNs, counterNs);
        if (next > now) {
            break;
        }
        if (counterNs <= sourceNs) {
            counterTimer_.advance(clocks);
            counterTimerClocks_ += clocks;
        }
        settleInputs(next);
        observe(next);
    }
    if (!countersQuiet_) {
        catchUpCounters();  // no edge is left before now
    }
    const std::uint32_t before = inputLevels();
    settleInputs(now);
    settledAtNow_ = inputLevels() != before;
    // What changed at now itself is told with the access, or by
    // observeUntilNow().
}

void SimBoard::afterAccess(std::uint64_t accessNs, bool wrote)
{
    if (wrote && followsBoard_) {
        settleInputs(accessNs);
    }
    if (observer_ != nullptr) {
        observe(accessNs);
    }
}

void SimBoard::observe(std::uint64_t timeNs)
{
    observedNs_ = timeNs;
    const std::uint64_t now = linesAsTheyStand();
    if (now != observedLines_) {
        observedLines_ = now;
        observer_->linesChanged(timeNs, now);
    }
}

// The time of the first OUT edge the counters have not yet run to, if it
// lies before now; clocksToIt is how far they must run to reach it.
std::uint64_t SimBoard::nextCounterChangeNs(std::uint64_t& clocksToIt)
{
    if (countersQuiet_) {
        return InputSource::never;
    }
    const std::uint64_t nowClocks = counterClocks();
    std::uint64_t first = 0;
    for (int channel = 0; channel < Pit8254::channels; ++channel) {
        const std::uint64_t clocks = counterTimer_.counter(channel).clocksToOutChange();
        if (clocks != 0 && (first == 0 || clocks < first)) {
            first = clocks;
        }
    }
    if (first == 0) {
        countersQuiet_ = true;
        return InputSource::never;
    }
    if (first > nowClocks - counterTimerClocks_) {
        return InputSource::never;
    }
    clocksToIt = first;
    // The pulse came when the clock's count passed it: as long before now
    // as the pulses and the fraction since then take at this rate.
    const std::uint64_t pulsesSince = nowClocks - (counterTimerClocks_ + first);
    const unsigned __int128 since =
        (static_cast<unsigned __int128>(pulsesSince) * nanosecondsPerSecond + clockFraction_) / counterClockHz_;
    return nowNs() - static_cast<std::uint64_t>(since);
}
