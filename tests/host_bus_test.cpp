#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "board/counter_channel.h"
#include "board/digital_port.h"
#include "board/ports.h"
#include "board/ppi_ports.h"
#include "platform/board_offset.h"
#include "platform/linux/board_choice/host_bus.h"
#include "platform/linux/output_files/trace_writer.h"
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
        useBoardBase(boardBase::standard);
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

// A board jumpered to 0x280: every driver's accesses are on the bus (and in
// the trace) at 0x280-0x28B, while the simulated board, which is the
// register map, answers as it would at 0x300. The pass limit still knows
// the mode word.
TEST_F(HostBusTest, EveryDriverReachesABoardAtAnotherBase)
{
    useBoardBase(0x280);
    bus.setPassLimit(1);
    board.ppi().setInputLines(0, 0x41);
    board.digitalRegister().setInputLines(0xFE);
    {
        PpiPorts ppi(1, 0, 0);
        ppi.write(1, static_cast<std::uint8_t>(ppi.read(0)));
    }
    DigitalPort dio(0x5A);
    EXPECT_TRUE(dio.isInputClear(0));
    CounterChannel counter(2, 0);
    counter.load(0x1234);
    const std::uint16_t count = counter.read();
    EXPECT_THROW(PpiPorts(1, 0, 0), RunEnded);

    EXPECT_EQ(board.ppi().pins(1), 0x41);
    EXPECT_EQ(board.digitalRegister().outputLines(), 0x5A);
    char countLines[40];
    std::snprintf(countLines, sizeof countLines, "R 0x28A 0x%02X\nR 0x28A 0x%02X\n", count & 0xFF, count >> 8);
    EXPECT_EQ(traced(), "W 0x287 0x90\nR 0x284 0x41\nW 0x285 0x41\n"
                        "W 0x280 0x5A\nR 0x280 0xFE\n"
                        "W 0x28B 0xB0\nW 0x28A 0x34\nW 0x28A 0x12\n"
                            + std::string(countLines));
}

// Only a mode word (bit 7 set) begins a pass: bit set/reset words to the
// same register, port C line 7 set and line 0 cleared, do not.
TEST_F(HostBusTest, PassLimitStopsBeforeTheNextModeWord)
{
    bus.setPassLimit(2);
    for (int pass = 0; pass < 2; ++pass) {
        writePortByte(0x307, 0x90);
        writePortByte(0x305, readPortByte(0x304));
        writePortByte(0x307, 0x0F);
        writePortByte(0x307, 0x00);
    }
    try {
        writePortByte(0x307, 0x90);
        FAIL() << "a third pass began";
    } catch (const RunEnded& ended) {
        EXPECT_EQ(ended.exitCode, 0);
    }
    EXPECT_EQ(bus.passesBegun(), 2u);
    const std::string pass = "W 0x307 0x90\nR 0x304 0xFF\nW 0x305 0xFF\nW 0x307 0x0F\nW 0x307 0x00\n";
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
