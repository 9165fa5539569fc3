#include "sim/vcd_writer.h"

namespace {

constexpr std::size_t flushAt = 1 << 16;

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
    buffer_ += "$version echo-test simulated board $end\n$timescale 1ns $end\n$scope module board $end\n";
    for (int bit = 0; bit < boardLines::count; ++bit) {
        buffer_ += "$var wire 1 ";
        buffer_ += wireId(bit);
        buffer_ += ' ';
        buffer_ += boardLines::names[bit];
        buffer_ += " $end\n";
    }
    buffer_ += "$upscope $end\n$enddefinitions $end\n";
    buffer_ += '#';
    buffer_ += std::to_string(lastTimeNs_);
    buffer_ += "\n$dumpvars\n";
    for (int bit = 0; bit < boardLines::count; ++bit) {
        appendLevel(buffer_, lines, bit);
    }
    buffer_ += "$end\n";
}

void VcdWriter::writeTime(std::uint64_t timeNs)
{
    if (timeNs == lastTimeNs_) {
        return;
    }
    lastTimeNs_ = timeNs;
    char digits[24];
    char* end = digits + sizeof digits;
    char* start = end;
    *--start = '\n';
    do {
        *--start = static_cast<char>('0' + timeNs % 10);
        timeNs /= 10;
    } while (timeNs != 0);
    *--start = '#';
    buffer_.append(start, end);
}

void VcdWriter::linesChanged(std::uint64_t timeNs, std::uint64_t lines)
{
    if (!started_) {
        started_ = true;
        lastTimeNs_ = timeNs;
        lines_ = lines;
        buffer_.reserve(flushAt + 4096);
        writeHeader(lines);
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
    buffer_.append(levels, out);
    lines_ = lines;
    if (buffer_.size() >= flushAt) {
        flush();
    }
}

bool VcdWriter::finish(std::uint64_t endNs)
{
    if (!started_) {
        writeHeader(lines_);
        started_ = true;
    }
    if (endNs > lastTimeNs_) {
        writeTime(endNs);
    }
    flush();
    if (std::fflush(file_) != 0) {
        failed_ = true;
    }
    return !failed_;
}

void VcdWriter::flush()
{
    if (buffer_.empty()) {
        return;
    }
    if (!failed_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
        failed_ = true;
    }
    bytesWritten_ += buffer_.size();
    buffer_.clear();
}
