#include "sim/vcd_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// One printable character per wire, '!' onwards, as VCD identifiers go.
char wireId(int bit)
{
    return static_cast<char>('!' + bit);
}

void appendLevel(std::string& out, std::uint64_t lines, int bit)
{
    out += ((lines >> bit) & 1) != 0 ? '1' : '0';
    out += wireId(bit);
    out += '\n';
}

}  // namespace

void VcdWriter::writeHeader(std::uint64_t lines)
{
    std::string header;
    header += "$version ";
    header += program_;
    header += " simulated board $end\n$timescale 1ns $end\n$scope module board $end\n";
    for (int bit = 0; bit < boardLines::count; ++bit) {
        header += "$var wire 1 ";
        header += wireId(bit);
        header += ' ';
        header += boardLines::names[bit];
        header += " $end\n";
    }
    header += "$upscope $end\n$enddefinitions $end\n";
    header += '#';
    header += std::to_string(lastTimeNs_);
    header += "\n$dumpvars\n";
    for (int bit = 0; bit < boardLines::count; ++bit) {
        appendLevel(header, lines, bit);
    }
    header += "$end\n";
    append(header.data(), header.size());
}

void VcdWriter::append(const char* text, std::size_t size)
{
    while (size > 0) {
        const std::size_t part = std::min(size, room - used_);
        std::memcpy(buffer_.get() + used_, text, part);
        used_ += part;
        text += part;
        size -= part;
        if (used_ >= flushAt) {
            flush();
        }
    }
}

void VcdWriter::writeTime(std::uint64_t timeNs)
{
    if (timeNs == lastTimeNs_) {
        return;
    }
    lastTimeNs_ = timeNs;
    // Two digits a step: a time is written at every change.
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[24];
    char* end = digits + sizeof digits;
    char* start = end;
    *--start = '\n';
    while (timeNs >= 100) {
        const auto pair = static_cast<std::size_t>(timeNs % 100) * 2;
        timeNs /= 100;
        *--start = pairs[pair + 1];
        *--start = pairs[pair];
    }
    if (timeNs >= 10) {
        *--start = pairs[timeNs * 2 + 1];
        *--start = pairs[timeNs * 2];
    } else {
        *--start = static_cast<char>('0' + timeNs);
    }
    *--start = '#';
    append(start, static_cast<std::size_t>(end - start));
}

void VcdWriter::linesChanged(std::uint64_t timeNs, std::uint64_t lines)
{
    const Busy busy(busy_);
    if (!started_) {
        started_ = true;
        lastTimeNs_ = timeNs;
        lines_ = lines;
        writeHeader(lines);
        return;
    }
    if (full_) {
        return;
    }
    // The longest time line, the levels, and room for the end's time.
    constexpr std::uint64_t timeLine = 22;
    const auto changes = static_cast<std::uint64_t>(__builtin_popcountll(lines ^ lines_));
    if (bytesWritten() + 2 * timeLine + 3 * changes > maxBytes_) {
        // The levels held up to this change: the dump ends there.
        writeTime(timeNs);
        flush();
        full_ = true;
        if (sizeReached_ != nullptr) {
            sizeReached_();
        }
        return;
    }
    writeTime(timeNs);
    // Three bytes a line, built on the stack and appended at once.
    char levels[3 * boardLines::count];
    char* out = levels;
    for (std::uint64_t changed = lines ^ lines_; changed != 0; changed &= changed - 1) {
        const int bit = __builtin_ctzll(changed);
        *out++ = ((lines >> bit) & 1) != 0 ? '1' : '0';
        *out++ = wireId(bit);
        *out++ = '\n';
    }
    append(levels, static_cast<std::size_t>(out - levels));
    changedLines_ |= lines ^ lines_;
    lines_ = lines;
}

bool VcdWriter::finish(std::uint64_t endNs)
{
    const Busy busy(busy_);
    if (!started_) {
        writeHeader(lines_);
        started_ = true;
    }
    if (endNs > lastTimeNs_ && !full_) {
        writeTime(endNs);
    }
    flush();
    if (!failed_ && std::fflush(file_) != 0) {
        fail(errno);
    }
    return !failed_;
}

void VcdWriter::flush()
{
    if (used_ == 0) {
        return;
    }
    const std::size_t size = used_;
    bytesWritten_ += used_;
    used_ = 0;
    if (!failed_ && std::fwrite(buffer_.get(), 1, size, file_) != size) {
        fail(errno);
    }
}

void VcdWriter::fail(int error)
{
    failed_ = true;
    error_ = error;
    if (writeFailed_ != nullptr) {
        writeFailed_(error);
    }
}

bool VcdWriter::gatheredAtRest(const char*& bytes, std::size_t& size) const
{
    if (busy_ != 0) {
        return false;
    }
    bytes = buffer_.get();
    size = failed_ ? 0 : used_;
    return true;
}
