#include "platform/linux/host_bus.h"

#include "board/ports.h"
#include "platform/board_base.h"
#include "platform/linux/trace_writer.h"
#include "platform/x86/port_instructions.h"
#include "sim/sim_board.h"

volatile std::sig_atomic_t stopSignal = 0;

HostBus& hostBus()
{
    static HostBus bus;
    return bus;
}

void HostBus::beforeAccess(bool passBoundary)
{
    if (stopSignal != 0) {
        throw RunEnded{128 + stopSignal};
    }
    // Code that never writes a mode word is served all the same, later.
    if (service_ != nullptr && --untilService_ <= 0 && (passBoundary || untilService_ <= -serviceInterval)) {
        untilService_ = serviceInterval;
        service_();
    }
}

void HostBus::write(std::uint16_t address, std::int32_t value)
{
    beforeAccess(address == ports::ppiControl);
    if (address == ports::ppiControl) {
        if (passesBegun_ == passLimit_) {
            throw RunEnded{0};
        }
        ++passesBegun_;
    }
    const auto byte = static_cast<std::uint8_t>(value);
    // The simulated board is the register map; the bus and the trace see
    // the board where its jumpers put it.
    if (board_ != nullptr) {
        board_->write(address, byte);
    } else {
        outByte(onBus(address), byte);
    }
    if (trace_ != nullptr) {
        trace_->access('W', onBus(address), byte);
    }
}

std::int32_t HostBus::read(std::uint16_t address)
{
    beforeAccess(false);
    const std::uint8_t byte = board_ != nullptr ? board_->read(address) : inByte(onBus(address));
    if (trace_ != nullptr) {
        trace_->access('R', onBus(address), byte);
    }
    return byte;
}

void writePortByte(std::uint16_t address, std::int32_t value)
{
    hostBus().write(address, value);
}

std::int32_t readPortByte(std::uint16_t address)
{
    return hostBus().read(address);
}
