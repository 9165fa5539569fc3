#include "sim/sim_board.h"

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
    if (address == ports::digitalRegister) {
        digitalRegister_.write(value);
    } else if (isPpi(address)) {
        ppi_.write(address - ports::ppiBase, value);
    } else if (isCounter(address)) {
        catchUpCounters();
        counterTimer_.write(address - ports::counterBase, value);
    } else if (address < ports::boardFirst || address > ports::boardLast) {
        outsideBoard("write", address);
    }
    // 0x301-0x303: nothing answers there.
    ++busCycles_;
}

std::uint8_t SimBoard::read(std::uint16_t address)
{
    std::uint8_t value = 0xFF;  // an undriven data bus reads high
    if (address == ports::digitalRegister) {
        value = digitalRegister_.read();
    } else if (isPpi(address)) {
        value = ppi_.read(address - ports::ppiBase);
    } else if (isCounter(address)) {
        catchUpCounters();
        value = counterTimer_.read(address - ports::counterBase);
    } else if (address < ports::boardFirst || address > ports::boardLast) {
        outsideBoard("read", address);
    }
    ++busCycles_;
    return value;
}

void SimBoard::setBusCycle(std::uint32_t nanoseconds)
{
    counterClocks();
    busCycleNs_ = nanoseconds;
}

void SimBoard::setCounterClock(std::uint32_t hertz)
{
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
    catchUpCounters();
    counterTimer_.counter(channel).setGate(level);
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
