#include <gtest/gtest.h>

#include "board/ports.h"
#include "sim/sim_ports.h"

// The simulated 8255 and digital register, seen through the port operations
// as the program on the bench sees the real chips.
namespace {

class SimPpiTest : public testing::Test {
protected:
    void SetUp() override { powerUpSimBoard(); }
    Ppi8255& ppi = simBoard().ppi();
};

TEST_F(SimPpiTest, AfterPowerUpEveryPortIsAnInput)
{
    ppi.setInputLines(Ppi8255::portA, 0x12);
    ppi.setInputLines(Ppi8255::portB, 0x34);
    ppi.setInputLines(Ppi8255::portC, 0x56);
    writePortByte(0x305, 0xAA);  // latched, but not driven
    EXPECT_EQ(readPortByte(0x304), 0x12);
    EXPECT_EQ(readPortByte(0x305), 0x34);
    EXPECT_EQ(readPortByte(0x306), 0x56);
    EXPECT_EQ(ppi.pins(Ppi8255::portB), 0x34);
}

TEST_F(SimPpiTest, ModeSetProgramsDirectionsAndClearsEveryLatch)
{
    writePortByte(0x307, 0x80);  // all outputs
    writePortByte(0x304, 0x11);
    writePortByte(0x305, 0x22);
    writePortByte(0x306, 0x33);
    EXPECT_EQ(readPortByte(0x305), 0x22);

    ppi.setInputLines(Ppi8255::portA, 0x41);
    writePortByte(0x307, 0x90);  // A in, B and C out
    EXPECT_EQ(readPortByte(0x304), 0x41);
    EXPECT_EQ(readPortByte(0x305), 0x00);
    EXPECT_EQ(readPortByte(0x306), 0x00);

    // The latch of an input port is cleared too: it shows once the port
    // turns to output again.
    writePortByte(0x304, 0x77);
    writePortByte(0x307, 0x80);
    EXPECT_EQ(readPortByte(0x304), 0x00);
}

TEST_F(SimPpiTest, EchoPassLeavesPortBHoldingPortA)
{
    ppi.setInputLines(Ppi8255::portA, 0x41);
    writePortByte(0x307, 0x90);
    writePortByte(0x305, readPortByte(0x304));
    EXPECT_EQ(ppi.pins(Ppi8255::portB), 0x41);
}

TEST_F(SimPpiTest, PortCHalvesFollowTheirOwnDirection)
{
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::uint8_t expected;  // read back after latch 0xA5 with lines 0x3C
    } const cases[] = {
        {"both out", 0x80, 0xA5},
        {"both in", 0x89, 0x3C},
        {"upper in", 0x88, 0x35},
        {"lower in", 0x81, 0xAC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        powerUpSimBoard();
        ppi.setInputLines(Ppi8255::portC, 0x3C);
        writePortByte(0x307, c.mode);
        writePortByte(0x306, 0xA5);
        EXPECT_EQ(readPortByte(0x306), c.expected);
    }
}

TEST_F(SimPpiTest, BitSetResetChangesOnePortCBitAndKeepsTheMode)
{
    writePortByte(0x307, 0x80);
    writePortByte(0x306, 0x0F);
    writePortByte(0x307, 0x0F);  // bit 7 set
    writePortByte(0x307, 0x00);  // bit 0 reset
    EXPECT_EQ(readPortByte(0x306), 0x8E);
    writePortByte(0x305, 0x5A);  // still all outputs
    EXPECT_EQ(readPortByte(0x305), 0x5A);
}

TEST_F(SimPpiTest, ControlReadsHighAndUnusedPortsIgnoreWrites)
{
    EXPECT_EQ(readPortByte(0x307), 0xFF);
    for (std::uint16_t address : {0x301, 0x302, 0x303}) {
        writePortByte(address, 0x00);
        EXPECT_EQ(readPortByte(address), 0xFF) << std::hex << address;
    }
}

TEST_F(SimPpiTest, DigitalRegisterReadsItsInputsNotItsOutputs)
{
    writePortByte(0x300, 0x5A);
    EXPECT_EQ(simBoard().digitalRegister().outputLines(), 0x5A);
    EXPECT_EQ(readPortByte(0x300), 0xFF);
    simBoard().digitalRegister().setInputLines(0x81);
    EXPECT_EQ(readPortByte(0x300), 0x81);
}

TEST_F(SimPpiTest, WritesKeepOnlyTheLowByte)
{
    writePortByte(0x307, 0x80);
    writePortByte(0x305, 0x1A5);
    EXPECT_EQ(readPortByte(0x305), 0xA5);
}

using SimBoardDeathTest = SimPpiTest;

TEST_F(SimBoardDeathTest, AccessOutsideTheBoardAborts)
{
    EXPECT_DEATH(writePortByte(0x2FF, 0), "write of port 0x2FF, outside");
    EXPECT_DEATH(readPortByte(0x30C), "read of port 0x30C, outside");
}

}  // namespace
