#include <gtest/gtest.h>

#include "board/ppi_ports.h"
#include "tests/support/port_recorder.h"

namespace {

using PpiPortsTest = RecordedPortsTest;

struct ModeCase {
    int a, b, c;
    std::uint8_t word;
};

TEST_F(PpiPortsTest, ConstructionWritesOnlyTheModeWord)
{
    const ModeCase cases[] = {
        {0, 0, 0, 0x80}, {1, 0, 0, 0x90}, {0, 1, 0, 0x82}, {0, 0, 1, 0x89},
        {1, 1, 0, 0x92}, {1, 0, 1, 0x99}, {0, 1, 1, 0x8B}, {1, 1, 1, 0x9B},
        // Direction arguments are not masked: 2 as portAIn lands in bit 5.
        {2, 0, 0, 0xA0},
    };
    for (const ModeCase& m : cases) {
        SCOPED_TRACE(testing::Message() << "directions " << m.a << m.b << m.c);
        ports.expectWrite(0x307, m.word);
        PpiPorts ppi(m.a, m.b, m.c);
        ports.verify();
    }
}

TEST_F(PpiPortsTest, ReadsAndWritesByIndexWithoutRangeCheck)
{
    ports.expectWrite(0x307, 0x90);
    ports.expectWrite(0x305, 0xA5);
    ports.expectRead(0x304, 0xFF);
    ports.expectRead(0x306, 0x00);
    ports.expectWrite(0x307, 0x12);  // index 3 is the control register
    PpiPorts ppi(PpiPorts::input, PpiPorts::output, PpiPorts::output);
    ppi.write(PpiPorts::portB, 0xA5);
    EXPECT_EQ(ppi.read(PpiPorts::portA), 0xFF);
    EXPECT_EQ(ppi.read(PpiPorts::portC), 0x00);
    ppi.write(3, 0x12);
}

TEST_F(PpiPortsTest, DestructionTouchesNothingAndEachConstructionRewritesTheWord)
{
    ports.expectWrite(0x307, 0x90);
    ports.expectWrite(0x307, 0x90);
    { PpiPorts first(1, 0, 0); }
    { PpiPorts second(1, 0, 0); }
}

// Port C's lines by the bit set/reset word, bit 7 clear: the line in bits
// 3-1 and the level in bit 0.
TEST_F(PpiPortsTest, PortCLineByTheBitSetResetWord)
{
    struct Case {
        std::int32_t line;
        bool high;
        std::uint8_t word;
    } const cases[] = {{0, true, 0x01}, {0, false, 0x00}, {5, true, 0x0B}, {7, true, 0x0F}, {7, false, 0x0E}};
    ports.expectWrite(0x307, 0x89);
    PpiPorts ppi(PpiPorts::output, PpiPorts::output, PpiPorts::input);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << (c.high ? " high" : " low"));
        EXPECT_FALSE(isModeWord(c.word));
        EXPECT_FALSE(beginsPass(ports::ppiControl, c.word));
        ports.expectWrite(0x307, c.word);
        ppi.writePortCLine(c.line, c.high);
        ports.verify();
    }
    EXPECT_TRUE(isModeWord(modeWord(0, 0, 0)));
    // Only the mode word written to the control register begins a pass.
    EXPECT_TRUE(beginsPass(ports::ppiControl, modeWord(1, 0, 0)));
    EXPECT_FALSE(beginsPass(ports::ppiPortB, modeWord(1, 0, 0)));
}

}  // namespace
