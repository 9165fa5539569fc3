#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/linux/run_end/run_end.h"
#include "text/escaped.h"
#include "text/number.h"

// The trace's lines ("W 0x307 0x90") gathered in a buffer and written
// whole, so the file never ends in a torn line from us. The first write
// that fails ends the run at once with the reason; nothing is written
// after it.
class TraceWriter {
public:
    // `name` is how messages call the file: its path, or "-".
    TraceWriter(int fd, std::string_view name) : fd_(fd), name_(quotedText(name)) {}

    void access(char direction, std::uint16_t address, std::uint8_t byte)
    {
        const Busy busy(busy_);
        if (used_ > sizeof buffer_ - lineSize) {
            writeOut();
        }
        char* line = buffer_ + used_;
        *line++ = direction;
        *line++ = ' ';
        line = writeHex(line, address, 3);
        *line++ = ' ';
        line = writeHex(line, byte, 2);
        *line = '\n';
        used_ += lineSize;
    }

    // The same line after the access's time, in seconds to the ns:
    // "0.000002000 R 0x304 0x41".
    void timedAccess(std::uint64_t timeNs, char direction, std::uint16_t address, std::uint8_t byte)
    {
        const Busy busy(busy_);
        if (used_ > sizeof buffer_ - lineSize - timeSize) {
            writeOut();
        }
        char* const start = buffer_ + used_;
        char* time = writeDecimal(start, timeNs / 1000000000);
        *time++ = '.';
        time = writeDecimal(time, timeNs % 1000000000, 9);
        *time++ = ' ';
        used_ += static_cast<std::size_t>(time - start);
        access(direction, address, byte);
    }

    // Writes what is gathered; throws RunEnded when that fails.
    void writeOut();
    // The same without throwing, for the end of a run: how the failure ends
    // the run, or exit status 0 when all was written.
    RunEnded finish();

    // For a run ended at once from a stop signal's handler: what is
    // gathered, written with write(2) alone. False, writing nothing, while
    // the buffer is in the middle of a change.
    bool writeOutAtOnce();

private:
    // Counts the calls under way that change the buffer, for the handler.
    struct Busy {
        explicit Busy(volatile std::sig_atomic_t& depth) : depth_(depth) { depth_ = depth_ + 1; }
        ~Busy() { depth_ = depth_ - 1; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        volatile std::sig_atomic_t& depth_;
    };

    static constexpr std::size_t lineSize = 13;
    static constexpr std::size_t timeSize = 32;  // 20 digits, a point, 9 digits, a space

    int fd_;
    std::string name_;  // quoted, for the error line
    bool failed_ = false;
    volatile std::sig_atomic_t busy_ = 0;
    std::size_t used_ = 0;
    char buffer_[64 * 1024];
};
