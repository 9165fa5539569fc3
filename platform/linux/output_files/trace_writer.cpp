#include "platform/linux/output_files/trace_writer.h"

#include <cstdio>

#include "platform/linux/output_files/checked_write.h"

namespace {

char traceWhat[300];

}  // namespace

void TraceWriter::writeOut()
{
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
