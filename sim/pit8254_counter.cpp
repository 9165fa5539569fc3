#include "sim/pit8254_counter.h"

#include "sim/unmodelled.h"

#include "sim/pit8254_control_word.h"

using namespace pit8254Word;

namespace {

// BCD counts in four decades; a decade the program loaded above 9 counts
// down from there like any other until it first borrows, then runs 9 to 0.
constexpr std::uint32_t decades = 4;

std::uint32_t bcdValue(std::uint16_t count)
{
    std::uint32_t value = 0;
    for (int digit = decades - 1; digit >= 0; --digit) {
        value = value * 10 + ((count >> (4 * digit)) & 0xF);
    }
    return value;
}

std::uint16_t toBcd(std::uint32_t value)
{
    std::uint16_t count = 0;
    for (std::uint32_t digit = 0; digit < decades; ++digit, value /= 10) {
        count = static_cast<std::uint16_t>(count | (value % 10) << (4 * digit));
    }
    return count;
}

// The decades as repeated single steps leave them: each one counts its own
// pulses down to 0, then wraps to 9 and passes a borrow on.
std::uint16_t bcdMinus(std::uint16_t count, std::uint64_t pulses)
{
    const std::uint32_t value = bcdValue(count);
    if (pulses > value) {
        // Past 0 every decade is valid, and 0 is 10000.
        return toBcd(static_cast<std::uint32_t>((10000 - (pulses - value) % 10000) % 10000));
    }
    auto result = count;
    for (std::uint32_t digit = 0; digit < decades && pulses != 0; ++digit) {
        const int shift = 4 * static_cast<int>(digit);
        const std::uint32_t level = (count >> shift) & 0xF;
        std::uint32_t next = 0;
        if (pulses <= level) {
            next = level - static_cast<std::uint32_t>(pulses);
            pulses = 0;
        } else {
            pulses -= level + 1;
            next = 9 - static_cast<std::uint32_t>(pulses % 10);
            pulses = 1 + pulses / 10;
        }
        result = static_cast<std::uint16_t>((result & ~(0xF << shift)) | next << shift);
    }
    return result;
}

}  // namespace

// The count's own value: pulses from it down to 0.
template <bool Bcd>
std::uint32_t Pit8254Counter::value(std::uint16_t count)
{
    return Bcd ? bcdValue(count) : count;
}

// A count of 0 counts 65536 pulses, or 10000 in BCD.
template <bool Bcd>
std::uint32_t Pit8254Counter::span(std::uint16_t count)
{
    const std::uint32_t pulses = value<Bcd>(count);
    return pulses != 0 ? pulses : Bcd ? 10000u : 0x10000u;
}

template <bool Bcd>
std::uint16_t Pit8254Counter::minus(std::uint16_t count, std::uint64_t pulses)
{
    return Bcd ? bcdMinus(count, pulses) : static_cast<std::uint16_t>(count - pulses);
}

std::uint32_t Pit8254Counter::spanNow(std::uint16_t count) const
{
    return bcd_ ? span<true>(count) : span<false>(count);
}

void Pit8254Counter::setMode(std::uint8_t word)
{
    bcd_ = (word & bcdBit) != 0;
    programmed_ = word & programMask;
    access_ = (word >> accessShift) & accessMask;
    const std::uint8_t mode = (word >> modeShift) & modeMask;
    mode_ = mode >= 6 ? mode - 4 : mode;

    // Everything restarts: the byte order, the latches, and the count, which
    // stands until a new one is written.
    writeHighNext_ = readHighNext_ = false;
    latchedBytes_ = 0;
    statusLatched_ = false;
    nullCount_ = true;
    hasCount_ = loadPending_ = triggered_ = running_ = terminalAhead_ = false;
    out_ = mode_ != 0;
}

void Pit8254Counter::latchCount()
{
    // A second latch before the first is read is ignored; so is one that
    // comes while a two-byte read of the live count is half done, as the
    // real parts are reported to do.
    if (latchedBytes_ != 0 || readHighNext_) {
        return;
    }
    latched_ = element_;
    latchedBytes_ = access_ == (accessLowOnly | accessHighOnly) ? 2 : 1;
}

void Pit8254Counter::latchStatus()
{
    if (statusLatched_) {
        return;
    }
    status_ = static_cast<std::uint8_t>((out_ ? statusOut : 0) | (nullCount_ ? statusNullCount : 0) | programmed_);
    statusLatched_ = true;
}

void Pit8254Counter::writeCount(std::uint8_t value)
{
    switch (access_) {
    case accessLowOnly:
        commitCount(value);
        break;
    case accessHighOnly:
        commitCount(static_cast<std::uint16_t>(value << 8));
        break;
    default:
        if (!writeHighNext_) {
            lowByte_ = value;
            writeHighNext_ = true;
            if (mode_ == 0) {
                // Mode 0 stops at the first byte and drops OUT at once.
                running_ = loadPending_ = terminalAhead_ = false;
                out_ = false;
            }
        } else {
            writeHighNext_ = false;
            commitCount(static_cast<std::uint16_t>(lowByte_ | (value << 8)));
        }
        break;
    }
}

void Pit8254Counter::commitCount(std::uint16_t count)
{
    if ((mode_ == 2 || mode_ == 3) && count == 1) {
        // Outside the chip's range for these modes (2 to 65536), and what a
        // real part then does varies.
        stopOnUnmodelled("simulated 8254: count 1 in mode %d is outside the chip's range of 2 to 65536", mode_);
    }
    countRegister_ = count;
    nullCount_ = true;
    hasCount_ = true;
    switch (mode_) {
    case 0:
        out_ = false;
        loadPending_ = true;
        break;
    case 4:
        loadPending_ = true;
        break;
    case 2:
    case 3:
        // While counting, the new count waits for the end of the period
        // (mode 2) or half-cycle (mode 3).
        if (!running_) {
            loadPending_ = true;
        }
        break;
    default:
        // Modes 1 and 5 wait for a trigger on GATE; one since the last pulse
        // is still to be sampled, and the count is there for it.
        if (triggered_) {
            loadPending_ = true;
        }
        break;
    }
}

std::uint8_t Pit8254Counter::readCount()
{
    if (statusLatched_) {
        statusLatched_ = false;
        return status_;
    }
    // Without a latch the live count is read, one byte at a time.
    const std::uint16_t value = latchedBytes_ != 0 ? latched_ : element_;
    bool high = access_ == accessHighOnly;
    if (access_ != accessLowOnly && access_ != accessHighOnly) {
        high = readHighNext_;
        readHighNext_ = !readHighNext_;
    }
    if (latchedBytes_ != 0) {
        --latchedBytes_;
    }
    return static_cast<std::uint8_t>(high ? value >> 8 : value & 0xFF);
}

void Pit8254Counter::setGate(bool level)
{
    if (level == gate_) {
        return;
    }
    gate_ = level;
    if (!level) {
        if (mode_ == 2 || mode_ == 3) {
            out_ = true;
        }
        return;
    }
    // A rising edge is a trigger: the count is (re)loaded at the next pulse,
    // which samples the edge whether or not the count is complete yet.
    if (mode_ != 0 && mode_ != 4) {
        triggered_ = true;
        if (hasCount_) {
            loadPending_ = true;
        }
    }
}

void Pit8254Counter::advance(std::uint64_t clocks)
{
    if (clocks == 0) {
        return;
    }
    triggered_ = false;  // sampled by this pulse
    // The strobe of modes 4 and 5 lasts one pulse.
    if ((mode_ == 4 || mode_ == 5) && !out_) {
        out_ = true;
    }
    const bool gated = mode_ != 1 && mode_ != 5;  // the modes GATE low stops
    if (loadPending_) {
        // The count is taken at the next pulse whatever GATE is; GATE low
        // only keeps it from counting (modes 1 and 5 load on a trigger).
        load();  // the loading pulse does not count
        if (--clocks == 0) {
            return;
        }
    }
    if (!running_ || (gated && !gate_)) {
        return;
    }
    if (bcd_) {
        run<true>(clocks);
    } else {
        run<false>(clocks);
    }
}

template <bool Bcd>
[[gnu::always_inline]] inline void Pit8254Counter::run(std::uint64_t clocks)
{
    switch (mode_) {
    case 2:
        generateRate<Bcd>(clocks);
        break;
    case 3:
        generateSquareWave<Bcd>(clocks);
        break;
    default:
        countDown<Bcd>(clocks);
        break;
    }
}

std::uint64_t Pit8254Counter::clocksToOutChange() const
{
    if ((mode_ == 4 || mode_ == 5) && !out_) {
        return 1;  // the end of the strobe
    }
    if (loadPending_) {
        Pit8254Counter loaded = *this;
        loaded.advance(1);
        if (loaded.out_ != out_) {
            return 1;
        }
        const std::uint64_t after = loaded.clocksToOutChange();
        return after == 0 ? 0 : after + 1;
    }
    const bool gated = mode_ != 1 && mode_ != 5;
    if (!running_ || (gated && !gate_)) {
        return 0;
    }
    switch (mode_) {
    case 2:
        return element_ == 1 ? 1 : spanNow(element_) - 1;
    case 3:
        return bcd_ ? halfCycleLeft<true>() : halfCycleLeft<false>();
    default:
        // Modes 0 and 1 raise OUT at the terminal count; 4 and 5 drop it.
        if (!terminalAhead_ || ((mode_ == 0 || mode_ == 1) && out_)) {
            return 0;
        }
        return spanNow(element_);
    }
}

void Pit8254Counter::load()
{
    loadPending_ = false;
    nullCount_ = false;
    running_ = true;
    if (mode_ == 3) {
        out_ = true;
        reloadHalfCycle();
        return;
    }
    element_ = countRegister_;
    terminalAhead_ = mode_ != 2;
    if (mode_ == 1) {
        out_ = false;
    } else if (mode_ == 2) {
        out_ = true;
    }
}

// Modes 0, 1, 4 and 5 count once through the count, then wrap and go on.
template <bool Bcd>
void Pit8254Counter::countDown(std::uint64_t clocks)
{
    if (terminalAhead_) {
        const std::uint32_t toTerminal = span<Bcd>(element_);
        if (clocks >= toTerminal) {
            terminalAhead_ = false;
            // Modes 0 and 1 end with OUT high; 4 and 5 pulse it low for the
            // one pulse at the terminal count.
            out_ = (mode_ == 0 || mode_ == 1) || clocks > toTerminal;
        }
    }
    element_ = minus<Bcd>(element_, clocks);
}

// Mode 2: OUT low for the one pulse at count 1; the next pulse reloads.
template <bool Bcd>
void Pit8254Counter::generateRate(std::uint64_t clocks)
{
    const std::uint32_t toReload = span<Bcd>(element_);
    if (clocks < toReload) {
        element_ = minus<Bcd>(element_, clocks);
    } else {
        clocks = (clocks - toReload) % span<Bcd>(countRegister_);
        nullCount_ = false;  // a count written meanwhile takes over here
        element_ = minus<Bcd>(countRegister_, clocks);
    }
    out_ = element_ != 1;
}

// Mode 3: the count goes down by two a pulse; when it runs out, OUT turns
// and the count reloads. An odd count N loads as N-1 and stays one pulse at
// 0 before OUT falls, so OUT is high (N+1)/2 pulses and low (N-1)/2.
template <bool Bcd>
void Pit8254Counter::generateSquareWave(std::uint64_t clocks)
{
    const std::uint32_t left = halfCycleLeft<Bcd>();
    if (clocks < left) {
        element_ = minus<Bcd>(element_, 2 * clocks);
        return;
    }
    clocks -= left;
    out_ = !out_;
    reloadHalfCycle();
    clocks %= halfCycleLength<Bcd>(true) + halfCycleLength<Bcd>(false);
    if (clocks >= halfCycleLength<Bcd>(out_)) {
        clocks -= halfCycleLength<Bcd>(out_);
        out_ = !out_;
    }
    element_ = minus<Bcd>(element_, 2 * clocks);
}

void Pit8254Counter::reloadHalfCycle()
{
    nullCount_ = false;
    oddCount_ = (countRegister_ & 1) != 0;
    element_ = static_cast<std::uint16_t>(countRegister_ & 0xFFFE);
}

template <bool Bcd>
std::uint32_t Pit8254Counter::halfCycleLeft() const
{
    if (oddCount_) {
        return out_ ? value<Bcd>(element_) / 2 + 1 : value<Bcd>(element_) / 2;
    }
    return span<Bcd>(element_) / 2;
}

template <bool Bcd>
std::uint32_t Pit8254Counter::halfCycleLength(bool high) const
{
    const std::uint32_t count = span<Bcd>(countRegister_);
    return oddCount_ && high ? count / 2 + 1 : count / 2;
}
