#pragma once

#include <csignal>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <memory>

#include "sim/board_lines.h"

// The board's lines as a Value Change Dump: one 1-bit wire per line (the
// VCD reader in libsigrok takes no vectors), times in nanoseconds of
// virtual time, and only the lines that changed at each time. Output is
// buffered; every write to the file is checked. The first failure is kept
// for finish() to report and handed at once to whoever asked to hear of it,
// so a run need not go on writing a waveform with a hole in it.
class VcdWriter : public LineObserver {
public:
    // Writes nothing until the first change arrives; that one is the dump
    // of every line's starting level.
    // `program` is named in the dump's $version.
    explicit VcdWriter(std::FILE* file, const char* program = "echo-test") : file_(file), program_(program) {}

    void linesChanged(std::uint64_t timeNs, std::uint64_t lines) override;

    // Called once, with the errno, at the first write that fails; it may
    // throw to end the run. Nothing is written after a failure.
    using WriteFailed = void (*)(int error);
    void setWriteFailed(WriteFailed failed) { writeFailed_ = failed; }

    // The dump stays within maxBytes, its end included: the change that
    // would pass it is not written, nor any after it, and `reached` is
    // called once (it may throw to end the run).
    using SizeReached = void (*)();
    void setSizeLimit(std::uint64_t maxBytes, SizeReached reached)
    {
        maxBytes_ = maxBytes;
        sizeReached_ = reached;
    }
    bool full() const { return full_; }
    std::uint64_t lastTimeNs() const { return lastTimeNs_; }

    // Ends the dump at endNs (or at its last change when it is full) (so a viewer shows the last levels up to
    // there) and flushes it. False if any write failed.
    bool finish(std::uint64_t endNs);

    // The errno of the first failed write; 0 while none has failed.
    int error() const { return error_; }

    std::uint64_t bytesWritten() const { return bytesWritten_ + used_; }

    // For a run ended at once from a signal handler: the bytes gathered and
    // not yet handed to the file, for the handler to write itself. False
    // while a change or the end is being written, the buffer in between.
    bool gatheredAtRest(const char*& bytes, std::size_t& size) const;

    // The lines that changed in the dump after their starting levels, one
    // bit each (boardLines).
    std::uint64_t changedLines() const { return changedLines_; }

private:
    void writeHeader(std::uint64_t lines);
    void writeTime(std::uint64_t timeNs);
    void append(const char* text, std::size_t size);
    void flush();
    void fail(int error);

    // Counts the calls under way that change the buffer, for the handler.
    struct Busy {
        explicit Busy(volatile std::sig_atomic_t& depth) : depth_(depth) { depth_ = depth_ + 1; }
        ~Busy() { depth_ = depth_ - 1; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        volatile std::sig_atomic_t& depth_;
    };

    // A change is a few dozen bytes: they go into a plain buffer, written
    // out once it holds flushAt.
    static constexpr std::size_t flushAt = 1 << 16;
    static constexpr std::size_t room = flushAt + 4096;

    std::FILE* file_;
    const char* program_;
    std::uint64_t maxBytes_ = UINT64_MAX;
    SizeReached sizeReached_ = nullptr;
    bool full_ = false;
    std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(room);
    std::size_t used_ = 0;
    volatile std::sig_atomic_t busy_ = 0;
    bool started_ = false;
    bool failed_ = false;
    int error_ = 0;
    WriteFailed writeFailed_ = nullptr;
    std::uint64_t lastTimeNs_ = 0;
    std::uint64_t lines_ = 0;
    std::uint64_t changedLines_ = 0;
    std::uint64_t bytesWritten_ = 0;
};
