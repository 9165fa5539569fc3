#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "board/ports.h"
#include "platform/linux/host_bus.h"
#include "platform/linux/trace_writer.h"
#include "sim/sim_board.h"

namespace {

class HostBusTest : public testing::Test {
protected:
    void SetUp() override
    {
        bus = HostBus{};
        bus.useSimulated(&board);
        trace = std::tmpfile();
        writer = std::make_unique<TraceWriter>(fileno(trace), "t");
        bus.setTrace(writer.get());
        stopSignal = 0;
    }
    void TearDown() override
    {
        bus.setTrace(nullptr);
        std::fclose(trace);
        stopSignal = 0;
    }

    // As main() does once the run has ended.
    std::string traced()
    {
        stopSignal = 0;
        EXPECT_EQ(writer->finish().exitCode, 0);
        std::rewind(trace);
        std::string text;
        for (int c; (c = std::fgetc(trace)) != EOF;) {
            text += static_cast<char>(c);
        }
        return text;
    }

    SimBoard board;
    HostBus& bus = hostBus();
    std::FILE* trace = nullptr;
    std::unique_ptr<TraceWriter> writer;
};

TEST_F(HostBusTest, TracesEveryAccessWithTheByteOnTheBus)
{
    board.ppi().setInputLines(0, 0x41);
    writePortByte(0x307, 0x90);
    EXPECT_EQ(readPortByte(0x304), 0x41);
    writePortByte(0x305, 0x1A5);  // only the low byte reaches the port
    EXPECT_EQ(board.ppi().pins(1), 0xA5);
    EXPECT_EQ(traced(), "W 0x307 0x90\nR 0x304 0x41\nW 0x305 0xA5\n");
}

TEST_F(HostBusTest, PassLimitStopsBeforeTheNextModeWord)
{
    bus.setPassLimit(2);
    for (int pass = 0; pass < 2; ++pass) {
        writePortByte(0x307, 0x90);
        writePortByte(0x305, readPortByte(0x304));
    }
    try {
        writePortByte(0x307, 0x90);
        FAIL() << "a third pass began";
    } catch (const RunEnded& ended) {
        EXPECT_EQ(ended.exitCode, 0);
    }
    EXPECT_EQ(bus.passesBegun(), 2u);
    const std::string pass = "W 0x307 0x90\nR 0x304 0xFF\nW 0x305 0xFF\n";
    EXPECT_EQ(traced(), pass + pass);
}

TEST_F(HostBusTest, StopSignalEndsTheRunAtTheNextAccessWithoutPerformingIt)
{
    writePortByte(0x300, 0x12);
    stopSignal = SIGTERM;
    try {
        writePortByte(0x300, 0x34);
        FAIL() << "the access went through";
    } catch (const RunEnded& ended) {
        EXPECT_EQ(ended.exitCode, 128 + SIGTERM);
    }
    EXPECT_EQ(board.digitalRegister().outputLines(), 0x12);
    EXPECT_EQ(traced(), "W 0x300 0x12\n");
}

// The trace is written in whole lines as it fills, not only at the end.
TEST_F(HostBusTest, TraceGoesOutInWholeLinesWhileTheRunGoesOn)
{
    for (int i = 0; i < 6000; ++i) {
        writePortByte(0x300, i);
    }
    const off_t written = lseek(fileno(trace), 0, SEEK_END);
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 6000 * 13);
    EXPECT_EQ(written % 13, 0);
}

// A full disk ends the run at the failed write with the reason, and the
// access that hit it is the last.
TEST_F(HostBusTest, FailedTraceWriteEndsTheRunAtOnceWithTheReason)
{
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    TraceWriter fullTrace{full, "/dev/full"};
    bus.setTrace(&fullTrace);
    int accesses = 0;
    try {
        for (; accesses < 100000; ++accesses) {
            writePortByte(0x300, accesses);
        }
        FAIL() << "the run went on after the trace was lost";
    } catch (const RunEnded& ended) {
        EXPECT_EQ(ended.exitCode, 1);
        ASSERT_NE(ended.why, nullptr);
        EXPECT_STREQ(ended.why, "--trace: writing '/dev/full' failed: No space left on device");
    }
    // One buffer's worth, no more.
    EXPECT_LT(accesses, 64 * 1024 / 13 + 1);
    EXPECT_EQ(fullTrace.finish().exitCode, 0) << "nothing more is written after the failure";
    close(full);
}

}  // namespace
