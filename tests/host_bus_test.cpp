#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "board/ports.h"
#include "platform/linux/host_bus.h"
#include "sim/sim_board.h"

namespace {

class HostBusTest : public testing::Test {
protected:
    void SetUp() override
    {
        bus = HostBus{};
        bus.useSimulated(&board);
        trace = std::tmpfile();
        bus.setTrace(trace);
        stopSignal = 0;
    }
    void TearDown() override
    {
        std::fclose(trace);
        stopSignal = 0;
    }

    std::string traced()
    {
        std::fflush(trace);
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

}  // namespace
