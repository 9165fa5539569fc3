#pragma once

#include <cstdint>

#include "platform/x86/port_instructions.h"

// COM1, a 16550-compatible UART: the console's host channel sends on it and
// the keys receive on it, both by polling, never by interrupt.
namespace com1 {

inline constexpr std::uint16_t base = 0x3F8;
inline constexpr std::uint16_t transmitHolding = base + 0;
inline constexpr std::uint16_t receiveBuffer = base + 0;
inline constexpr std::uint16_t divisorLow = base + 0;  // while the divisor latch is open
inline constexpr std::uint16_t interruptEnable = base + 1;
inline constexpr std::uint16_t divisorHigh = base + 1;  // while the divisor latch is open
inline constexpr std::uint16_t fifoControl = base + 2;
inline constexpr std::uint16_t lineControl = base + 3;
inline constexpr std::uint16_t modemControl = base + 4;
inline constexpr std::uint16_t lineStatus = base + 5;
inline constexpr std::uint16_t scratch = base + 7;

inline constexpr std::uint8_t divisorLatchAccess = 1 << 7;
inline constexpr std::uint8_t eightBitsNoParityOneStop = 0x03;
inline constexpr std::uint16_t divisorFor115200 = 1;  // 1.8432 MHz / 16 / 115200
inline constexpr std::uint8_t fifoEnableAndClear = 0x07;
inline constexpr std::uint8_t dataTerminalReadyAndRequestToSend = 0x03;
inline constexpr std::uint8_t dataReady = 1 << 0;
inline constexpr std::uint8_t transmitHoldingEmpty = 1 << 5;

inline constexpr std::uint8_t scratchPatterns[] = {0x55, 0xAA};

// Only a UART keeps what is written to its scratch register; where there is
// none the port floats.
inline bool present()
{
    for (const std::uint8_t pattern : scratchPatterns) {
        outByte(scratch, pattern);
        if (inByte(scratch) != pattern) {
            return false;
        }
    }
    return true;
}

// 115200 baud, 8N1, FIFOs on, no interrupts.
inline void setUpLine()
{
    outByte(interruptEnable, 0);
    outByte(lineControl, divisorLatchAccess);
    outByte(divisorLow, divisorFor115200 & 0xFF);
    outByte(divisorHigh, divisorFor115200 >> 8);
    outByte(lineControl, eightBitsNoParityOneStop);
    outByte(fifoControl, fifoEnableAndClear);
    outByte(modemControl, dataTerminalReadyAndRequestToSend);
}

// Whether the last byte sent on the line was not a line feed
// (serial_host_channel.cpp).
bool lineOpen();

}  // namespace com1
