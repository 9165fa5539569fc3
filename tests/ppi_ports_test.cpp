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
    PpiPorts ppi(1, 0, 0);
    ppi.write(1, 0xA5);
    EXPECT_EQ(ppi.read(0), 0xFF);
    EXPECT_EQ(ppi.read(2), 0x00);
    ppi.write(3, 0x12);
}

TEST_F(PpiPortsTest, DestructionTouchesNothingAndEachConstructionRewritesTheWord)
{
    ports.expectWrite(0x307, 0x90);
    ports.expectWrite(0x307, 0x90);
    { PpiPorts first(1, 0, 0); }
    { PpiPorts second(1, 0, 0); }
}

}  // namespace
