#include "platform/linux/output_files/trace_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/linux/output_files/checked_write.h"

namespace {

char traceWhat[300];

}  // namespace

void TraceWriter::writeOut()
{
    const Busy busy(busy_);
    if (failed_ || used_ == 0) {
        used_ = 0;
        return;
    }
    const int error = writeAll(fd_, buffer_, used_);
    used_ = 0;
    if (error != 0) {
        failed_ = true;
        std::snprintf(traceWhat, sizeof traceWhat, "--trace: writing %s failed", name_.c_str());
        throw outputFailure(error, traceWhat);
    }
}

RunEnded TraceWriter::finish()
{
    try {
        writeOut();
    } catch (const RunEnded& ended) {
        return ended;
    }
    return RunEnded{0};
}

bool TraceWriter::writeOutAtOnce()
{
    if (busy_ != 0) {
        return false;
    }
    const char* next = buffer_;
    std::size_t left = failed_ ? 0 : used_;
    while (left > 0) {
        const ssize_t written = write(fd_, next, left);
        if (written > 0) {
            next += written;
            left -= static_cast<std::size_t>(written);
        } else if (written == 0 || errno != EINTR) {
            break;
        }
    }
    used_ = 0;
    return true;
}
