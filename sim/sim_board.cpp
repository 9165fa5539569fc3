#include "sim/sim_board.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "board/ports.h"
#include "sim/unmodelled.h"

namespace {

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

// The group whose lines a read of this address returns, or -1.
int groupRead(std::uint16_t address)
{
    switch (address) {
    case ports::ppiPortA:
        return static_cast<int>(SimBoard::Inputs::portA);
    case ports::ppiPortB:
        return static_cast<int>(SimBoard::Inputs::portB);
    case ports::ppiPortC:
        return static_cast<int>(SimBoard::Inputs::portC);
    case ports::digitalRegister:
        return static_cast<int>(SimBoard::Inputs::digitalInputs);
    default:
        return -1;
    }
}

// The first pin of a group's lines, as boardLines numbers them.
int firstPin(std::uint16_t address)
{
    switch (address) {
    case ports::ppiPortA:
        return boardLines::portAShift;
    case ports::ppiPortB:
        return boardLines::portBShift;
    case ports::ppiPortC:
        return boardLines::portCShift;
    default:
        return boardLines::digitalInShift;
    }
}

}  // namespace

void SimBoard::write(std::uint16_t address, std::uint8_t value)
{
    std::uint64_t accessNs = 0;
    if (watched_) {
        accessNs = nowNs();
        runTo(accessNs);
    }
    if (address == ports::digitalRegister) {
        digitalRegister_.write(value);
    } else if (isPpi(address)) {
        ppi_.write(address - ports::ppiBase, value);
        if (address == ports::ppiControl && !flaky_.empty()) {
            refuseFlakyOutputs(value);
        }
    } else if (isCounter(address)) {
        if (!watched_) {
            advanceCountersTo(nowNs());
        }
        counterTimer_.write(address - ports::counterBase, value);
    } else if (address < ports::boardFirst || address > ports::boardLast) {
        outsideBoard("write", address);
    }
    // 0x301-0x303: nothing answers there.
    ++busCycles_;
    if (watched_) {
        afterWrite(accessNs, isCounter(address));
    }
}

std::uint8_t SimBoard::read(std::uint16_t address)
{
    if (watched_) {
        runTo(nowNs());
    }
    std::uint8_t value = 0xFF;  // an undriven data bus reads high
    if (address == ports::digitalRegister) {
        value = digitalRegister_.read();
    } else if (isPpi(address)) {
        value = ppi_.read(address - ports::ppiBase);
    } else if (isCounter(address)) {
        if (!watched_) {
            advanceCountersTo(nowNs());
        }
        value = counterTimer_.read(address - ports::counterBase);
    } else if (address < ports::boardFirst || address > ports::boardLast) {
        outsideBoard("read", address);
    }
    ++busCycles_;
    if (watched_) {
        if (!flaky_.empty()) {
            value = flakyRead(address, value);
        }
        // A ramp steps on once its read is over. A read moves no pin but
        // a strobed input's: its IBF and INTR fall.
        const int group = groupRead(address);
        if (group >= 0 && inputs_[group] != nullptr && inputs_[group]->readEnded(nowNs())) {
            nextEventKnown_ = false;
        }
        if (isPpi(address) && ppi_.readMovesPins(address - ports::ppiBase)) {
            afterWrite(nowNs() - busCycleNs_, false);
        }
    }
    return value;
}

std::uint8_t SimBoard::flakyRead(std::uint16_t address, std::uint8_t value)
{
    if (groupRead(address) < 0) {
        return value;
    }
    const std::uint8_t inputMask =
        address == ports::digitalRegister ? 0xFF : ppi_.inputMask(address - ports::ppiBase);
    return flaky_.read(value, firstPin(address), inputMask);
}

// A flaky contact is on a line the board reads from outside; a port the
// mode word makes an output is driven by the program, and no fault of an
// input could show there.
void SimBoard::refuseFlakyOutputs(std::uint8_t modeWord)
{
    flaky_.forEachPin([&](int pin) {
        if (pin < boardLines::digitalOutShift && ((ppi_.inputMask(pin / 8) >> (pin % 8)) & 1) == 0) {
            stopOnUnmodelled("%s is flaky, but the mode word 0x%02X makes it an output the program drives; a flaky "
                             "contact is an input's",
                             boardLines::pinName(pin), modeWord);
        }
    });
}

void SimBoard::setBusCycle(std::uint32_t nanoseconds)
{
    // Edges still to be told are timed at the old rate.
    if (watched_) {
        runTo(nowNs());
    }
    nsAtCycleBase_ = nowNs();
    cycleBase_ = busCycles_;
    busCycleNs_ = nanoseconds;
}

// True when a counter may have changed, or a handshake pin of the 8255.
bool SimBoard::applyInputs(int group, std::uint8_t levels)
{
    switch (static_cast<Inputs>(group)) {
    case Inputs::portA:
        return ppi_.setInputLines(Ppi8255::portA, levels);
    case Inputs::portB:
        return ppi_.setInputLines(Ppi8255::portB, levels);
    case Inputs::portC:
        return ppi_.setInputLines(Ppi8255::portC, levels);
    case Inputs::digitalInputs:
        digitalRegister_.setInputLines(levels);
        return false;
    default: {
        Pit8254Counter& counter = counterTimer_.counter(group - static_cast<int>(Inputs::gate0));
        const bool level = (levels & 1) != 0;
        if (counter.gate() == level) {
            return false;
        }
        counter.setGate(level);
        return true;
    }
    }
}

void SimBoard::afterWrite(std::uint64_t accessNs, bool toCounters)
{
    // A counter write may move OUT at once, and wires from it with it. The
    // next event moves only when a counter did.
    if (((followsBoard_ || toCounters) && settleInputs(accessNs)) || toCounters) {
        nextEventKnown_ = false;
    }
    if (observer_ != nullptr) {
        observe(accessNs);
    }
}

void SimBoard::setCounterGate(int channel, bool level)
{
    catchUp();
    counterTimer_.counter(channel).setGate(level);
    nextEventKnown_ = false;
    if (watched_) {
        settleInputs(nowNs());
    }
    if (observer_ != nullptr) {
        observe(nowNs());
    }
}

bool SimBoard::counterOut(int channel)
{
    // Watched, every edge up to now is told at its own time first.
    catchUp();
    return counterTimer_.counter(channel).out();
}

void SimBoard::driveInputs(Inputs inputs, std::shared_ptr<InputSource> source)
{
    if (watched_) {
        runTo(nowNs());
    }
    inputs_[static_cast<int>(inputs)] = std::move(source);
    chooseWatching();
    settleInputs(nowNs());
}

void SimBoard::makeFlaky(int pin, std::uint32_t oneIn, std::uint64_t seed)
{
    flaky_.add(pin, oneIn, seed);
    chooseWatching();
}

void SimBoard::setObserver(LineObserver* observer)
{
    catchUp();
    observer_ = observer;
    chooseWatching();
    if (observer_ != nullptr) {
        settleInputs(nowNs());
        observedLines_ = linesAsTheyStand();
        observer_->linesChanged(nowNs(), observedLines_);
    }
}

void SimBoard::chooseWatching()
{
    activeCount_ = 0;
    followsBoard_ = false;
    for (int group = 0; group < inputGroups; ++group) {
        if (inputs_[group] != nullptr) {
            activeGroups_[activeCount_++] = group;
            followsBoard_ = followsBoard_ || inputs_[group]->followsBoard();
        }
    }
    bool clockWired = false;
    for (int channel = 0; channel < channels; ++channel) {
        outMatters_[channel] = observer_ != nullptr;
        clockWired = clockWired || clocks_[channel].wiredFrom >= 0;
    }
    // A wire from OUT makes that counter's edges events; any wired clock
    // follows the pins at every write.
    for (int i = 0; i < activeCount_; ++i) {
        for (int channel = 0; channel < channels; ++channel) {
            outMatters_[channel] = outMatters_[channel]
                                   || inputs_[activeGroups_[i]]->readsPin(boardLines::counterOutShift + channel);
        }
    }
    for (const ChannelClock& clock : clocks_) {
        if (clock.wiredFrom >= boardLines::counterOutShift && clock.wiredFrom < boardLines::counterGateShift) {
            outMatters_[clock.wiredFrom - boardLines::counterOutShift] = true;
        }
    }
    // A clock from OUT moves at OUT's edges, which are events; one from a
    // port or digital output moves with writes.
    for (const ChannelClock& clock : clocks_) {
        followsBoard_ = followsBoard_ || (clock.wiredFrom >= 0 && clock.wiredFrom < boardLines::counterOutShift);
    }
    const bool wasWatched = watched_;
    watched_ = activeCount_ > 0 || observer_ != nullptr || clockWired || !flaky_.empty();
    if (watched_ && !wasWatched) {
        settledNs_ = nowNs();
    }
    nextEventKnown_ = false;
}

void SimBoard::observeUntilNow()
{
    if (observer_ != nullptr) {
        runTo(nowNs());
        observe(nowNs());
    }
}

std::uint64_t SimBoard::lines()
{
    catchUp();
    return linesAsTheyStand();
}

bool SimBoard::drivenLevel(int pin) const
{
    if (pin < boardLines::digitalOutShift) {
        const int port = pin / 8;
        const int bit = pin % 8;
        if (((ppi_.inputMask(port) >> bit) & 1) != 0) {
            return true;
        }
        return ((ppi_.pins(port) >> bit) & 1) != 0;
    }
    if (pin < boardLines::digitalInShift) {
        return ((digitalRegister_.outputLines() >> (pin - boardLines::digitalOutShift)) & 1) != 0;
    }
    if (pin >= boardLines::counterOutShift && pin < boardLines::counterGateShift) {
        return counterTimer_.counter(pin - boardLines::counterOutShift).out();
    }
    return true;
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

void SimBoard::observe(std::uint64_t timeNs)
{
    const std::uint64_t now = linesAsTheyStand();
    if (now != observedLines_) {
        observedLines_ = now;
        observer_->linesChanged(timeNs, now);
    }
}

void SimBoard::stopAtTimesEnd() const
{
    constexpr std::uint64_t nsPerYear = 365ULL * 24 * 3600 * 1000000000;
    stopOnUnmodelled("a wait would take the simulated board's clock past %llu ns (%llu years), where "
                     "std::chrono's clocks end",
                     static_cast<unsigned long long>(lastNs), static_cast<unsigned long long>(lastNs / nsPerYear));
}
