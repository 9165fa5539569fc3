#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <streambuf>
#include <vector>

#include "platform/linux/board_choice/host_bus.h"
#include "programs/echo-test/echo_test.h"
#include "sim/sim_board.h"

namespace {

class DiscardStream : public std::streambuf {
protected:
    int_type overflow(int_type ch) override { return ch; }
};

SimBoard board;
std::vector<std::uint8_t> portBSeen;

void recordPortB()
{
    portBSeen.push_back(board.ppi().pins(Ppi8255::portB));
}

class HostBusServiceTest : public ::testing::Test {
protected:
    HostBusServiceTest()
    {
        board = SimBoard{};
        portBSeen.clear();
        // A fresh bus: no count towards the next service left by another test.
        hostBus() = HostBus{};
        hostBus().useSimulated(&board);
        hostBus().setService(recordPortB);
        saved_ = std::cout.rdbuf(&discard_);
    }
    ~HostBusServiceTest() override
    {
        hostBus().setService(nullptr);
        std::cout.rdbuf(saved_);
    }

private:
    DiscardStream discard_;
    std::streambuf* saved_ = nullptr;
};

// The mode word clears port B for part of every pass; the service must not
// show that flicker, so it runs between passes.
TEST_F(HostBusServiceTest, ServiceSeesPortBAsAWholePassLeftIt)
{
    board.ppi().setInputLines(Ppi8255::portA, 0x41);
    for (int pass = 0; pass < 10'000; ++pass) {
        echoPass();
    }
    // 30,000 accesses: one call per 1024 of them, give or take a pass.
    EXPECT_GE(portBSeen.size(), 28u);
    EXPECT_LE(portBSeen.size(), 30u);
    for (const std::uint8_t seen : portBSeen) {
        EXPECT_EQ(seen, 0x41);
    }
}

// With no pass boundary to wait for, the service comes one interval late:
// at the 2048th access, not before, and not again until the 4096th.
TEST_F(HostBusServiceTest, AccessesWithoutModeWordsAreServedToo)
{
    for (int read = 1; read < 2 * HostBus::serviceInterval; ++read) {
        hostBus().read(0x304);
    }
    EXPECT_EQ(portBSeen.size(), 0u);
    hostBus().read(0x304);
    EXPECT_EQ(portBSeen.size(), 1u);
    for (int read = 0; read < 2 * HostBus::serviceInterval - 1; ++read) {
        hostBus().read(0x304);
    }
    EXPECT_EQ(portBSeen.size(), 1u);
    hostBus().read(0x304);
    EXPECT_EQ(portBSeen.size(), 2u);
}

}  // namespace
