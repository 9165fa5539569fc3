#pragma once

#include <cstdint>

// An 8255-compatible parallel interface in mode 0, as software sees it
// through its four registers and as the bench sees it at its pins.
class Ppi8255 {
public:
    static constexpr int portA = 0;
    static constexpr int portB = 1;
    static constexpr int portC = 2;
    static constexpr int control = 3;

    void write(int reg, std::uint8_t value);
    std::uint8_t read(int reg) const;

    // What the outside world drives onto a port's pins.
    void setInputLines(int port, std::uint8_t lines) { inputLines_[port] = lines; }
    std::uint8_t inputLines(int port) const { return inputLines_[port]; }

    // Bits set where the port's pins are inputs.
    std::uint8_t inputMask(int port) const { return inputMask_[port]; }

    // The last mode word written; 0x9B, every port an input, after reset.
    std::uint8_t modeWord() const { return modeWord_; }

    // What the pins carry: the output latch where the port drives them, the
    // outside world's lines where it does not.
    std::uint8_t pins(int port) const;

private:
    void setMode(std::uint8_t word);
    void setResetPortCBit(std::uint8_t word);

    // Bits set where the port (or port C half) is an input. After reset
    // every port is an input and every latch is clear.
    std::uint8_t inputMask_[3] = {0xFF, 0xFF, 0xFF};
    std::uint8_t latch_[3] = {0, 0, 0};
    std::uint8_t inputLines_[3] = {0xFF, 0xFF, 0xFF};
    std::uint8_t modeWord_ = 0x9B;
};
