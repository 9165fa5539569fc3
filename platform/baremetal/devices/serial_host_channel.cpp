#include <cstdint>

#include "console/console_host.h"
#include "platform/baremetal/devices/com1.h"
#include "platform/x86/port_instructions.h"

namespace {

char lastSent = '\n';

}  // namespace

bool com1::lineOpen()
{
    return lastSent != '\n';
}

// The byte is sent by polling.
std::int32_t callHostChannel(std::int32_t function, std::int32_t arg1, std::int32_t)
{
    switch (function) {
    case hostChannel::probe:
        if (!com1::present()) {
            return 0;
        }
        com1::setUpLine();
        return hostChannel::attached;
    case hostChannel::putChar:
        while ((inByte(com1::lineStatus) & com1::transmitHoldingEmpty) == 0) {
        }
        outByte(com1::transmitHolding, static_cast<std::uint8_t>(arg1));
        lastSent = static_cast<char>(arg1);
        return 0;
    default:
        return 0;
    }
}
