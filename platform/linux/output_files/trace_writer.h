#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/linux/run_end/run_end.h"

// The trace's lines ("W 0x307 0x90") gathered in a buffer and written
// whole, so the file never ends in a torn line from us. The first write
// that fails ends the run at once with the reason; nothing is written
// after it.
class TraceWriter {
public:
    // `name` is how messages call the file: its path, or "-".
    TraceWriter(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

    void access(char direction, std::uint16_t address, std::uint8_t byte)
    {
        if (used_ > sizeof buffer_ - lineSize) {
            writeOut();
        }
        static constexpr char hex[] = "0123456789ABCDEF";
        char* line = buffer_ + used_;
        line[0] = direction;
        line[1] = ' ';
        line[2] = '0';
        line[3] = 'x';
        line[4] = hex[(address >> 8) & 0xF];
        line[5] = hex[(address >> 4) & 0xF];
        line[6] = hex[address & 0xF];
        line[7] = ' ';
        line[8] = '0';
        line[9] = 'x';
        line[10] = hex[byte >> 4];
        line[11] = hex[byte & 0xF];
        line[12] = '\n';
        used_ += lineSize;
    }

    // The same line after the access's time, in seconds to the ns:
    // "0.000002000 R 0x304 0x41".
    void timedAccess(std::uint64_t timeNs, char direction, std::uint16_t address, std::uint8_t byte)
    {
        if (used_ > sizeof buffer_ - lineSize - timeSize) {
            writeOut();
        }
        const int length = std::snprintf(buffer_ + used_, timeSize + 1, "%llu.%09llu ",
                                         static_cast<unsigned long long>(timeNs / 1000000000),
                                         static_cast<unsigned long long>(timeNs % 1000000000));
        used_ += static_cast<std::size_t>(length);
        access(direction, address, byte);
    }

    // Writes what is gathered; throws RunEnded when that fails.
    void writeOut();
    // The same without throwing, for the end of a run: how the failure ends
    // the run, or exit status 0 when all was written.
    RunEnded finish();

private:
    static constexpr std::size_t lineSize = 13;
    static constexpr std::size_t timeSize = 32;  // 20 digits, a point, 9 digits, a space

    int fd_;
    std::string name_;
    bool failed_ = false;
    std::size_t used_ = 0;
    char buffer_[64 * 1024];
};
