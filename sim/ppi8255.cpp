#include "sim/ppi8255.h"

#include <initializer_list>

namespace {

constexpr std::uint8_t modeSetFlag = 1 << 7;
constexpr int groupAModeShift = 5;
constexpr std::uint8_t groupAModeMask = 3;
constexpr std::uint8_t portAIn = 1 << 4;
constexpr std::uint8_t portCUpperIn = 1 << 3;
constexpr std::uint8_t groupBModeBit = 1 << 2;
constexpr std::uint8_t portBIn = 1 << 1;
constexpr std::uint8_t portCLowerIn = 1 << 0;

// Bit set/reset word: bits 3-1 pick the port C bit, bit 0 is its new value.
constexpr int bitSelectShift = 1;
constexpr std::uint8_t bitSelectMask = 7;
constexpr std::uint8_t bitValue = 1;

constexpr std::uint8_t bit(int n)
{
    return static_cast<std::uint8_t>(1u << n);
}

}  // namespace

void Ppi8255::write(int reg, std::uint8_t value)
{
    if (reg == control) {
        if (value & modeSetFlag) {
            setMode(value);
        } else {
            setResetPortCBit(value);
        }
        return;
    }
    // In mode 0 the output latches are what the chip drives.
    driven_[reg] = value;
    if (!handshake_) {
        return;
    }
    latch_[reg] = value;
    // The rising edge of WR sets OBF (ACK held low resets it at once, in
    // update()); INTR falls with OBF set.
    if (reg < portC && outputSide(reg)) {
        outputFull_[reg] = true;
    }
    update();
}

std::uint8_t Ppi8255::readHandshake(int reg)
{
    if (reg != portC) {
        // RD takes the latch; its rising edge clears IBF, which STB still
        // low keeps set.
        const std::uint8_t value = inputLatch_[reg];
        inputFull_[reg] = false;
        update();
        return value;
    }
    // The status: where STB or ACK come in, their INTE flip-flop instead.
    std::uint8_t status = pins(portC);
    const auto show = [&status](int n, bool on) {
        status = static_cast<std::uint8_t>(on ? status | bit(n) : status & ~bit(n));
    };
    if (inputSide(portA)) {
        show(strobeA, inteA2_);
    }
    if (outputSide(portA)) {
        show(ackA, inteA1_);
    }
    if (groupB_ == 1) {
        show(strobeOrAckB, inteB_);
    }
    return status;
}

bool Ppi8255::inputSide(int port) const
{
    return port == portA ? groupA_ == 2 || (groupA_ == 1 && aIn_) : groupB_ == 1 && bIn_;
}

bool Ppi8255::outputSide(int port) const
{
    return port == portA ? groupA_ == 2 || (groupA_ == 1 && !aIn_) : groupB_ == 1 && !bIn_;
}

void Ppi8255::setMode(std::uint8_t word)
{
    modeWord_ = word;
    // A mode set clears every output latch, whatever the port's direction.
    // Mode 0 is the echo pass's every pass: kept as short as the chip's
    // plainest mode.
    driven_[portA] = driven_[portB] = driven_[portC] = 0;
    if ((word & (groupAModeMask << groupAModeShift | groupBModeBit)) == 0) {
        inputMask_[portA] = (word & portAIn) ? 0xFF : 0x00;
        inputMask_[portB] = (word & portBIn) ? 0xFF : 0x00;
        inputMask_[portC] =
            static_cast<std::uint8_t>(((word & portCUpperIn) ? 0xF0 : 0x00) | ((word & portCLowerIn) ? 0x0F : 0x00));
        if (handshake_) {
            handshake_ = false;
            groupA_ = groupB_ = 0;
            special_[portA] = special_[portB] = special_[portC] = false;
        }
        return;
    }
    setStrobedMode(word);
}

void Ppi8255::setStrobedMode(std::uint8_t word)
{
    const std::uint8_t groupA = (word >> groupAModeShift) & groupAModeMask;
    groupA_ = groupA >= 2 ? 2 : groupA;
    groupB_ = (word & groupBModeBit) ? 1 : 0;
    aIn_ = (word & portAIn) != 0;
    bIn_ = (word & portBIn) != 0;
    handshake_ = true;
    latch_[portA] = latch_[portB] = latch_[portC] = 0;

    std::uint8_t portCIo = 0xFF;
    if (groupA_ == 2) {
        portCIo &= static_cast<std::uint8_t>(~(bit(intrA) | bit(strobeA) | bit(inputFullA) | bit(ackA)
                                               | bit(outputFullA)));
    } else if (groupA_ == 1) {
        portCIo &= static_cast<std::uint8_t>(
            ~(bit(intrA) | (aIn_ ? bit(strobeA) | bit(inputFullA) : bit(ackA) | bit(outputFullA))));
    }
    if (groupB_ == 1) {
        portCIo &= static_cast<std::uint8_t>(~(bit(intrB) | bit(bufferFullB) | bit(strobeOrAckB)));
    }
    portCIo_ = portCIo;
    const std::uint8_t portCIn = static_cast<std::uint8_t>(
        portCIo & (((word & portCUpperIn) ? 0xF0 : 0x00) | ((word & portCLowerIn) ? 0x0F : 0x00)));

    // The handshake's flip-flops: buffers empty, interrupts disabled.
    inputLatch_[portA] = inputLatch_[portB] = 0;
    inputFull_[portA] = inputFull_[portB] = false;
    outputFull_[portA] = outputFull_[portB] = false;
    inteA1_ = inteA2_ = inteB_ = false;

    special_[portA] = inputSide(portA);
    special_[portB] = inputSide(portB);
    special_[portC] = true;
    inputMask_[portA] = (groupA_ == 2 || aIn_) ? 0xFF : 0x00;
    inputMask_[portB] = bIn_ ? 0xFF : 0x00;
    // STB and ACK are inputs; IBF, OBF and INTR are driven.
    std::uint8_t strobes = 0;
    if (inputSide(portA)) {
        strobes |= bit(strobeA);
    }
    if (outputSide(portA)) {
        strobes |= bit(ackA);
    }
    if (groupB_ == 1) {
        strobes |= bit(strobeOrAckB);
    }
    inputMask_[portC] = static_cast<std::uint8_t>(portCIn | strobes);
    update();
}

void Ppi8255::setResetPortCBit(std::uint8_t word)
{
    const int n = (word >> bitSelectShift) & bitSelectMask;
    const bool on = (word & bitValue) != 0;
    if (!handshake_) {
        driven_[portC] = static_cast<std::uint8_t>(on ? driven_[portC] | bit(n) : driven_[portC] & ~bit(n));
        return;
    }
    latch_[portC] = static_cast<std::uint8_t>(on ? latch_[portC] | bit(n) : latch_[portC] & ~bit(n));
    // On the bits where STB and ACK come in, the word sets INTE. On IBF,
    // OBF and INTR it changes only the latch, which does not reach them.
    if (n == strobeA && inputSide(portA)) {
        inteA2_ = on;
    } else if (n == ackA && outputSide(portA)) {
        inteA1_ = on;
    } else if (n == strobeOrAckB && groupB_ == 1) {
        inteB_ = on;
    }
    update();
}

bool Ppi8255::update()
{
    const std::uint8_t before[] = {driven_[portC], inputMask_[portA]};
    for (int port : {portA, portB}) {
        const int strobe = port == portA ? strobeA : strobeOrAckB;
        const int ack = port == portA ? ackA : strobeOrAckB;
        // STB low sets IBF and holds the latch open: it takes the lines
        // until STB's rising edge.
        if (inputSide(port) && !level(strobe)) {
            inputFull_[port] = true;
            inputLatch_[port] = inputLines_[port];
        }
        // ACK low resets OBF.
        if (outputSide(port) && !level(ack)) {
            outputFull_[port] = false;
        }
    }
    // Mode 2: port A drives its pins only while ACK is low.
    if (groupA_ == 2) {
        inputMask_[portA] = level(ackA) ? 0xFF : 0x00;
    }

    // INTR: a full input buffer with STB back high, or an empty output
    // buffer with ACK back high, where INTE allows it.
    const bool intrOnA = (inputSide(portA) && inteA2_ && inputFull_[portA] && level(strobeA))
                         || (outputSide(portA) && inteA1_ && !outputFull_[portA] && level(ackA));
    const bool intrOnB = (inputSide(portB) && inteB_ && inputFull_[portB] && level(strobeOrAckB))
                         || (outputSide(portB) && inteB_ && !outputFull_[portB] && level(strobeOrAckB));
    std::uint8_t handshake = 0;
    if (groupA_ != 0) {
        handshake |= intrOnA ? bit(intrA) : 0;
        handshake |= inputSide(portA) && inputFull_[portA] ? bit(inputFullA) : 0;
        // OBF is active low.
        handshake |= outputSide(portA) && !outputFull_[portA] ? bit(outputFullA) : 0;
    }
    if (groupB_ == 1) {
        handshake |= intrOnB ? bit(intrB) : 0;
        handshake |= (bIn_ ? inputFull_[portB] : !outputFull_[portB]) ? bit(bufferFullB) : 0;
    }
    driven_[portC] = static_cast<std::uint8_t>((latch_[portC] & portCIo_) | handshake);
    return driven_[portC] != before[0] || inputMask_[portA] != before[1];
}
