#pragma once

#include <cstdint>

#include "platform/linux/run_end/run_end.h"

class SimBoard;
class TraceWriter;

// The last byte read from and written to each of the board's registers, as
// the panel shows the real board, whose lines it cannot see.
struct BusBytes {
    static constexpr int registers = 12;
    std::uint8_t read[registers] = {};
    std::uint8_t written[registers] = {};
    std::uint16_t readSeen = 0;     // a bit a register
    std::uint16_t writtenSeen = 0;
};

// Where the Linux host's port operations go: the simulated board or the real
// ports, with an optional trace, a pass limit and a periodic service call
// for the terminal display.
class HostBus {
public:
    void useSimulated(SimBoard* board) { board_ = board; }
    void useDirect() { board_ = nullptr; }

    // One line per access at the address on the bus (board_offset.h):
    // "W 0x307 0x90", "R 0x304 0x41" at the default base.
    void setTrace(TraceWriter* trace) { trace_ = trace; }

    // Each traced access with its time: virtual on the simulated board,
    // monotonic since this call on the real one.
    void setTraceTime(bool timed);

    // On the simulated board, the access that would begin at or after
    // this virtual time ends the run instead (exit 0), as do waits that
    // would pass it; see endWaitAtTimeLimit.
    void setTimeLimit(std::uint64_t ns) { timeLimitNs_ = ns; }
    std::uint64_t timeLimitNs() const { return timeLimitNs_; }

    // Called once, at the run's first port access or wait, before it: a
    // run refused before then has touched no file. It may throw RunEnded.
    void setFirstUse(void (*firstUse)()) { firstUse_ = firstUse; }
    void markUsed()
    {
        if (firstUse_ != nullptr) {
            void (*const firstUse)() = firstUse_;
            firstUse_ = nullptr;
            firstUse();
        }
    }

    // A pass begins with the mode word; the write that would begin pass
    // limit+1 ends the run instead.
    void setPassLimit(std::uint64_t limit) { passLimit_ = limit; }
    std::uint64_t passesBegun() const { return passesBegun_; }

    // Called from the echo loop's own thread about every serviceInterval
    // accesses, at the next pass boundary (before a mode word), so it sees
    // port B and the screen as a whole pass left them.
    static constexpr std::int32_t serviceInterval = 1024;
    void setService(void (*service)()) { service_ = service; }
    // The service called now, from a wait that makes no port access.
    void serviceNow()
    {
        if (service_ != nullptr) {
            service_();
        }
    }

    // Every access noted in bytes (nullptr: none), from the program's thread.
    void setBusBytes(BusBytes* bytes) { busBytes_ = bytes; }

    void write(std::uint16_t address, std::int32_t value);
    std::int32_t read(std::uint16_t address);

private:
    void beforeAccess(bool passBoundary);
    void traced(char direction, std::uint16_t address, std::uint8_t byte, std::uint64_t timeNs);
    std::uint64_t accessTimeNs() const;

    SimBoard* board_ = nullptr;
    TraceWriter* trace_ = nullptr;
    std::uint64_t passLimit_ = UINT64_MAX;
    std::uint64_t passesBegun_ = 0;
    bool traceTime_ = false;
    std::uint64_t traceStartNs_ = 0;
    std::uint64_t timeLimitNs_ = UINT64_MAX;
    void (*firstUse_)() = nullptr;
    void (*service_)() = nullptr;
    BusBytes* busBytes_ = nullptr;
    std::int32_t untilService_ = serviceInterval;
};

HostBus& hostBus();
