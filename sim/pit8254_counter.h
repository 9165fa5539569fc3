#pragma once

#include <cstdint>

// One counter of an 8254-compatible counter/timer, as software sees it
// through its count register and the control words meant for it, and as the
// bench sees it at its GATE and OUT pins. Time reaches it only as a number of
// CLK pulses: advance() covers any number at once, so a counter nobody looks
// at costs nothing however long it runs. It counts in binary or, four
// decades, in BCD.
class Pit8254Counter {
public:
    // A control word addressed to this counter: a mode set (access bits not
    // 00), or the latch commands that the counter-latch and read-back words
    // carry.
    void setMode(std::uint8_t word);
    void latchCount();
    void latchStatus();

    void writeCount(std::uint8_t value);
    std::uint8_t readCount();

    void advance(std::uint64_t clocks);

    // How many CLK pulses from now OUT first changes by itself, or 0 if it
    // never does without a write or a GATE edge: for a waveform that puts
    // each edge at its own time though advance() jumps.
    std::uint64_t clocksToOutChange() const;

    // GATE is high unless the simulation pulls it low; OUT follows the mode.
    void setGate(bool level);
    bool gate() const { return gate_; }
    bool out() const { return out_; }

    // For a view of the chip: the mode (0-5) and the counting element as
    // it stands, brought up to date by advance() first.
    int mode() const { return mode_; }
    std::uint16_t countingElement() const { return element_; }

private:
    // The count's arithmetic in binary or in BCD, chosen once a step so
    // that the binary path costs what it did before BCD.
    template <bool Bcd> static std::uint32_t value(std::uint16_t count);
    template <bool Bcd> static std::uint32_t span(std::uint16_t count);
    template <bool Bcd> static std::uint16_t minus(std::uint16_t count, std::uint64_t pulses);
    template <bool Bcd> void run(std::uint64_t clocks);

    void commitCount(std::uint16_t count);
    void load();
    template <bool Bcd> void countDown(std::uint64_t clocks);
    template <bool Bcd> void generateRate(std::uint64_t clocks);
    template <bool Bcd> void generateSquareWave(std::uint64_t clocks);
    void reloadHalfCycle();
    template <bool Bcd> std::uint32_t halfCycleLeft() const;
    template <bool Bcd> std::uint32_t halfCycleLength(bool high) const;
    std::uint32_t spanNow(std::uint16_t count) const;

    // Power-up is undefined on the chip; here it is the state after the
    // control word 0x30: mode 0, low then high byte, waiting for a count.
    std::uint8_t programmed_ = 0x30;  // bits 5-0 of the last mode set
    std::uint8_t access_ = 3;
    std::uint8_t mode_ = 0;  // 0-5; mode bits 6 and 7 arrive here as 2 and 3
    bool bcd_ = false;

    std::uint16_t countRegister_ = 0;  // the count as written (CR)
    std::uint16_t element_ = 0;        // the counting element (CE)
    std::uint8_t lowByte_ = 0;         // first half of a two-byte count

    bool writeHighNext_ = false;
    bool readHighNext_ = false;

    bool out_ = false;
    bool gate_ = true;
    bool nullCount_ = true;     // CR holds a count not yet moved into CE
    bool hasCount_ = false;     // a whole count was written since the mode set
    bool loadPending_ = false;  // CR goes into CE at the next CLK pulse
    bool triggered_ = false;    // a GATE rise the next CLK pulse has yet to sample
    bool running_ = false;      // CE was loaded and counts
    bool terminalAhead_ = false;  // modes 0, 1, 4, 5: the end of this count still to come
    bool oddCount_ = false;     // mode 3: the count in CE is odd

    std::uint16_t latched_ = 0;
    std::uint8_t latchedBytes_ = 0;  // latched count bytes still to be read
    std::uint8_t status_ = 0;
    bool statusLatched_ = false;
};
