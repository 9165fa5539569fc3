#pragma once

#include <cstdint>

// An 8255-compatible parallel interface, as software sees it through its
// four registers and as the bench sees it at its pins: mode 0 (plain input
// and output), mode 1 (strobed input or output on ports A and B) and mode 2
// (port A both ways). In modes 1 and 2 some of port C's pins carry the
// handshake: STB and ACK are inputs, IBF, OBF and INTR outputs, and a read
// of port C gives the status, with INTE where STB and ACK would be.
class Ppi8255 {
public:
    static constexpr int portA = 0;
    static constexpr int portB = 1;
    static constexpr int portC = 2;
    static constexpr int control = 3;

    // Port C's handshake pins, as bit numbers.
    static constexpr int intrB = 0;
    static constexpr int bufferFullB = 1;  // IBF or OBF
    static constexpr int strobeOrAckB = 2;
    static constexpr int intrA = 3;
    static constexpr int strobeA = 4;
    static constexpr int inputFullA = 5;
    static constexpr int ackA = 6;
    static constexpr int outputFullA = 7;

    void write(int reg, std::uint8_t value);

    // In a handshake mode a read of a strobed input takes the input latch
    // and clears IBF (and with it INTR): a read there moves pins.
    std::uint8_t read(int reg)
    {
        if (reg == control) {
            return 0xFF;  // the control register cannot be read back
        }
        return special_[reg] ? readHandshake(reg) : pins(reg);
    }
    bool readMovesPins(int reg) const { return reg < portC && special_[reg]; }

    // What the outside world drives onto a port's pins. In a handshake mode
    // STB and ACK act on their edges and levels; true when a pin the chip
    // drives moved with them.
    bool setInputLines(int port, std::uint8_t lines)
    {
        inputLines_[port] = lines;
        return handshake_ && update();
    }
    std::uint8_t inputLines(int port) const { return inputLines_[port]; }

    // Bits set where the port's pins are inputs.
    std::uint8_t inputMask(int port) const { return inputMask_[port]; }

    // The last mode word written; 0x9B, every port an input, after reset.
    std::uint8_t modeWord() const { return modeWord_; }

    // What the pins carry: what the chip drives where it drives them, the
    // outside world's lines where it does not.
    std::uint8_t pins(int port) const
    {
        const std::uint8_t in = inputMask_[port];
        return static_cast<std::uint8_t>((inputLines_[port] & in) | (driven_[port] & ~in));
    }

    // Modes of the last mode word: group A 0-2, group B 0-1.
    int groupAMode() const { return groupA_; }
    int groupBMode() const { return groupB_; }

private:
    void setMode(std::uint8_t word);
    void setStrobedMode(std::uint8_t word);
    void setResetPortCBit(std::uint8_t word);
    std::uint8_t readHandshake(int reg);
    bool inputSide(int port) const;
    bool outputSide(int port) const;
    bool level(int bit) const { return ((inputLines_[portC] >> bit) & 1) != 0; }
    // The handshake's flip-flops after a change of STB or ACK, and the pins
    // the chip drives from them; true when those pins moved.
    bool update();

    std::uint8_t latch_[3] = {0, 0, 0};  // output latches in a strobed mode; driven_ in mode 0
    std::uint8_t inputLines_[3] = {0xFF, 0xFF, 0xFF};
    // After reset every port is an input and every latch is clear.
    std::uint8_t inputMask_[3] = {0xFF, 0xFF, 0xFF};
    std::uint8_t driven_[3] = {0, 0, 0};
    bool special_[3] = {false, false, false};  // a read of the port is not of its pins
    bool handshake_ = false;

    int groupA_ = 0;
    int groupB_ = 0;
    bool aIn_ = true;  // mode 1: port A strobed input, not output
    bool bIn_ = true;
    std::uint8_t portCIo_ = 0xFF;  // port C bits not taken by a handshake

    std::uint8_t inputLatch_[2] = {0, 0};
    bool inputFull_[2] = {false, false};   // IBF
    bool outputFull_[2] = {false, false};  // OBF asserted (its pin low)
    bool inteA1_ = false;  // output side of port A, set through PC6
    bool inteA2_ = false;  // input side of port A, through PC4
    bool inteB_ = false;   // through PC2
    std::uint8_t modeWord_ = 0x9B;
};
