#include "platform/linux/board_choice/host_bus.h"

#include "board/ports.h"
#include "board/ppi_ports.h"
#include "platform/board_offset.h"
#include "platform/linux/host_clock/host_clock.h"
#include "platform/linux/output_files/trace_writer.h"
#include "platform/x86/port_instructions.h"
#include "sim/sim_board.h"

HostBus& hostBus()
{
    static HostBus bus;
    return bus;
}

void HostBus::setTraceTime(bool timed)
{
    traceTime_ = timed;
    traceStartNs_ = monotonicNs();
}

std::uint64_t HostBus::accessTimeNs() const
{
    if (!traceTime_) {
        return 0;
    }
    return board_ != nullptr ? board_->nowNs() : monotonicNs() - traceStartNs_;
}

void HostBus::traced(char direction, std::uint16_t address, std::uint8_t byte, std::uint64_t timeNs)
{
    if (traceTime_) {
        trace_->timedAccess(timeNs, direction, address, byte);
    } else {
        trace_->access(direction, address, byte);
    }
}

void HostBus::beforeAccess(bool passBoundary)
{
    endRunOnStopSignal();
    markUsed();
    if (board_ != nullptr && board_->nowNs() >= timeLimitNs_) {
        throw RunEnded{0};
    }
    // Code that never writes a mode word is served all the same, later.
    if (service_ != nullptr && --untilService_ <= 0 && (passBoundary || untilService_ <= -serviceInterval)) {
        untilService_ = serviceInterval;
        service_();
    }
}

void HostBus::write(std::uint16_t address, std::int32_t value)
{
    const bool passBegins = beginsPass(address, value);
    beforeAccess(passBegins);
    if (passBegins) {
        if (passesBegun_ == passLimit_) {
            throw RunEnded{0};
        }
        ++passesBegun_;
    }
    const auto byte = static_cast<std::uint8_t>(value);
    // The simulated board is the register map; the bus and the trace see
    // the board where its jumpers put it.
    const std::uint64_t timeNs = accessTimeNs();
    if (board_ != nullptr) {
        board_->write(address, byte);
    } else {
        outByte(onBus(address), byte);
    }
    if (trace_ != nullptr) {
        traced('W', onBus(address), byte, timeNs);
    }
    if (busBytes_ != nullptr && address >= ports::boardFirst && address <= ports::boardLast) {
        const int index = address - ports::boardFirst;
        busBytes_->written[index] = byte;
        busBytes_->writtenSeen |= static_cast<std::uint16_t>(1u << index);
    }
}

std::int32_t HostBus::read(std::uint16_t address)
{
    beforeAccess(false);
    const std::uint64_t timeNs = accessTimeNs();
    const std::uint8_t byte = board_ != nullptr ? board_->read(address) : inByte(onBus(address));
    if (trace_ != nullptr) {
        traced('R', onBus(address), byte, timeNs);
    }
    if (busBytes_ != nullptr && address >= ports::boardFirst && address <= ports::boardLast) {
        const int index = address - ports::boardFirst;
        busBytes_->read[index] = byte;
        busBytes_->readSeen |= static_cast<std::uint16_t>(1u << index);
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
