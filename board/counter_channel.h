#pragma once

#include <cstdint>

// Fields of the counter/timer's control word, written to 0x30B, so that a
// word reads as the sum of its meanings.
namespace counterWord {

// Bits 7-6 pick the channel; the value 3 there makes the word a read-back.
inline constexpr int selectShift = 6;
inline constexpr std::int32_t readBack = 3 << selectShift;

// Bits 5-4: how the count is reached through the channel's register. 00
// turns the word into the counter-latch command for the selected channel.
inline constexpr std::int32_t latchCount = 0 << 4;
inline constexpr std::int32_t accessLowOnly = 1 << 4;
inline constexpr std::int32_t accessHighOnly = 2 << 4;
inline constexpr std::int32_t accessLowThenHigh = 3 << 4;

// Bits 3-1: the counting mode; bit 0: decimal (BCD) instead of binary.
inline constexpr int modeShift = 1;
inline constexpr std::int32_t bcd = 1 << 0;
inline constexpr std::int32_t binary = 0;

// In a read-back word bits 5 and 4 are active low: a 0 latches the count,
// respectively the status, of every channel whose bit (1-3) is set.
inline constexpr std::int32_t readBackSkipCount = 1 << 5;
inline constexpr std::int32_t readBackSkipStatus = 1 << 4;
constexpr std::int32_t readBackChannel(std::int32_t channel)
{
    return 1 << (channel + 1);
}

}  // namespace counterWord

// Fields of the status byte a read-back latches for a channel.
namespace counterStatus {

inline constexpr std::uint8_t out = 1 << 7;        // the OUT pin's level
inline constexpr std::uint8_t nullCount = 1 << 6;  // a count written, not yet loaded
// Bits 5-0 are bits 5-0 of the channel's last mode word.
inline constexpr int accessShift = 4;
inline constexpr int modeShift = 1;
inline constexpr std::uint8_t bcd = 1 << 0;

// The access bits as counterWord has them (accessLowOnly ...).
constexpr std::int32_t access(std::uint8_t status)
{
    return status & counterWord::accessLowThenHigh;
}

// 0-5: the chip takes modes 6 and 7 as 2 and 3.
constexpr std::int32_t mode(std::uint8_t status)
{
    const std::int32_t mode = (status >> modeShift) & 7;
    return mode >= 6 ? mode - 4 : mode;
}

}  // namespace counterStatus

// What one read-back command gives: the status and the count, both of one
// moment.
struct CounterReadBack {
    std::uint8_t status;
    std::uint16_t count;
};

// The control word CounterChannel writes: low byte then high byte, binary.
// Nothing is masked: a mode above 7 spills into the access bits and channel
// bits above bit 7 are lost only when the word is written as a byte.
constexpr std::int32_t counterControlWord(std::int32_t channel, std::int32_t mode)
{
    using namespace counterWord;
    return (channel << selectShift) | accessLowThenHigh | (mode << modeShift) | binary;
}

// One 16-bit channel (0-2) of the board's 8254-compatible counter/timer. The
// object holds only its channel number; the count and mode live on the chip.
// Channels are not range-checked: channel 3 reaches the control register.
class CounterChannel {
public:
    // Selects the channel's mode at once.
    CounterChannel(std::int32_t channel, std::int32_t mode);

    std::int32_t channel() const { return channel_; }

    // A plain operation, deliberately not the destructor: an object going out
    // of scope must never reprogram the channel behind its user's back.
    void selectMode0();

    // Low byte, then high byte. A count of 0 stands for 65536.
    void load(std::uint16_t count);

    // The live count, low byte then high byte, without a latch command. The
    // two bytes are taken at different moments, so a running count that
    // crosses a byte boundary between them comes back torn (0x0100 then
    // 0x00FF reads as 0x0000). Right only when the count cannot move: the
    // channel stopped, gated off, or waiting for its count.
    std::uint16_t read();

    // Latches the count first, so both bytes are the same moment's: the
    // chip holds the latched value until both are read. Right whenever the
    // channel may be counting.
    std::uint16_t readLatched();

    // The read-back command, which needs no object: a channel whose mode
    // this program never set can be asked too, and reprogramming it to
    // make an object would change what is asked about. readStatus latches
    // the status alone; readBack the status and the count, read as the
    // status's access bits say (one byte for LSB or MSB only).
    static std::uint8_t readStatus(std::int32_t channel);
    static CounterReadBack readBack(std::int32_t channel);

private:
    std::uint16_t countRegister() const;
    std::uint16_t readLowThenHigh();

    std::int32_t channel_;
};
