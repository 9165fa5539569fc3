#include <cstdint>

#include "console/console_host.h"
#include "platform/x86/port_instructions.h"

namespace {

// COM1, a 16550-compatible UART.
constexpr std::uint16_t com1 = 0x3F8;
constexpr std::uint16_t transmitHolding = com1 + 0;
constexpr std::uint16_t divisorLow = com1 + 0;  // while the divisor latch is open
constexpr std::uint16_t interruptEnable = com1 + 1;
constexpr std::uint16_t divisorHigh = com1 + 1;  // while the divisor latch is open
constexpr std::uint16_t fifoControl = com1 + 2;
constexpr std::uint16_t lineControl = com1 + 3;
constexpr std::uint16_t modemControl = com1 + 4;
constexpr std::uint16_t lineStatus = com1 + 5;
constexpr std::uint16_t scratch = com1 + 7;

constexpr std::uint8_t divisorLatchAccess = 1 << 7;
constexpr std::uint8_t eightBitsNoParityOneStop = 0x03;
constexpr std::uint16_t divisorFor115200 = 1;  // 1.8432 MHz / 16 / 115200
constexpr std::uint8_t fifoEnableAndClear = 0x07;
constexpr std::uint8_t dataTerminalReadyAndRequestToSend = 0x03;
constexpr std::uint8_t transmitHoldingEmpty = 1 << 5;

constexpr std::uint8_t scratchPatterns[] = {0x55, 0xAA};

// Only a UART keeps what is written to its scratch register; where there is
// none the port floats.
bool uartPresent()
{
    for (const std::uint8_t pattern : scratchPatterns) {
        outByte(scratch, pattern);
        if (inByte(scratch) != pattern) {
            return false;
        }
    }
    return true;
}

// 115200 baud, 8N1, FIFOs on, no interrupts: the byte is sent by polling.
void setUpLine()
{
    outByte(interruptEnable, 0);
    outByte(lineControl, divisorLatchAccess);
    outByte(divisorLow, divisorFor115200 & 0xFF);
    outByte(divisorHigh, divisorFor115200 >> 8);
    outByte(lineControl, eightBitsNoParityOneStop);
    outByte(fifoControl, fifoEnableAndClear);
    outByte(modemControl, dataTerminalReadyAndRequestToSend);
}

}  // namespace

std::int32_t callHostChannel(std::int32_t function, std::int32_t arg1, std::int32_t)
{
    switch (function) {
    case hostChannel::probe:
        if (!uartPresent()) {
            return 0;
        }
        setUpLine();
        return hostChannel::attached;
    case hostChannel::putChar:
        while ((inByte(lineStatus) & transmitHoldingEmpty) == 0) {
        }
        outByte(transmitHolding, static_cast<std::uint8_t>(arg1));
        return 0;
    default:
        return 0;
    }
}
