#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "board/digital_port.h"
#include "tests/support/port_recorder.h"

namespace {

using DigitalPortTest = RecordedPortsTest;

enum class Op { setBit, clearBit, toggleBit, reset };

struct Step {
    Op op;
    std::uint8_t bit;
    std::uint8_t written;  // the whole byte the step writes to 0x300
};

struct WriteCase {
    const char* name;
    std::optional<std::uint8_t> constructedWith;  // none: default construction
    std::vector<Step> steps;
};

TEST_F(DigitalPortTest, EachChangeWritesTheWholeShadow)
{
    const WriteCase cases[] = {
        {"default then setBit(1)", std::nullopt, {{Op::setBit, 1, 0xFF}}},
        {"default then clear, toggle, reset", std::nullopt,
         {{Op::clearBit, 1, 0xFE}, {Op::toggleBit, 8, 0x7E}, {Op::reset, 0, 0xFF}}},
        {"0x00 then bit 8 up, down, and bit 1 cleared", 0x00,
         {{Op::setBit, 8, 0x80}, {Op::toggleBit, 8, 0x00}, {Op::clearBit, 1, 0x00}}},
        {"bit numbers without a mask write the shadow unchanged", 0x5A,
         {{Op::clearBit, 0, 0x5A}, {Op::setBit, 0, 0x5A}, {Op::toggleBit, 9, 0x5A}, {Op::setBit, 255, 0x5A},
          {Op::clearBit, 9, 0x5A}}},
        {"middle bits of 0xA5", 0xA5, {{Op::setBit, 2, 0xA7}, {Op::clearBit, 8, 0x27}, {Op::toggleBit, 1, 0x26}}},
        {"reset from a pattern", 0x12, {{Op::reset, 0, 0xFF}, {Op::clearBit, 5, 0xEF}}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.constructedWith) {
            ports.expectWrite(0x300, *c.constructedWith);
        }
        for (const Step& s : c.steps) {
            ports.expectWrite(0x300, s.written);
        }
        DigitalPort port = c.constructedWith ? DigitalPort(*c.constructedWith) : DigitalPort();
        for (const Step& s : c.steps) {
            switch (s.op) {
            case Op::setBit:
                port.setBit(s.bit);
                break;
            case Op::clearBit:
                port.clearBit(s.bit);
                break;
            case Op::toggleBit:
                port.toggleBit(s.bit);
                break;
            case Op::reset:
                port.reset();
                break;
            }
        }
        ports.verify();
    }
}

TEST_F(DigitalPortTest, ShadowQueriesTouchNoPort)
{
    ports.expectWrite(0x300, 0xFE);
    ports.expectWrite(0x300, 0x5A);
    ports.expectWrite(0x300, 0x00);
    const DigitalPort fe(0xFE);
    const DigitalPort mixed(0x5A);
    const DigitalPort clear(0x00);
    const DigitalPort fresh;
    ports.verify();

    EXPECT_TRUE(fe.isBitClear(1));
    EXPECT_FALSE(fe.isBitClear(2));
    EXPECT_EQ(fe.inverted(), 1);
    EXPECT_EQ(mixed.inverted(), 0xA5);
    EXPECT_EQ(clear.inverted(), 255);
    EXPECT_EQ(fresh.inverted(), 0);

    // 0x5A has bits 2, 4, 5 and 7 set, counted from 1.
    const bool expectedClear[8] = {true, false, true, false, false, true, false, true};
    for (std::uint8_t bit = 1; bit <= 8; ++bit) {
        EXPECT_EQ(mixed.isBitClear(bit), expectedClear[bit - 1]) << "bit " << int{bit};
    }
    // No mask, so nothing is set there, whatever the shadow.
    for (const DigitalPort* port : {&fe, &mixed, &clear, &fresh}) {
        EXPECT_TRUE(port->isBitClear(0));
        EXPECT_TRUE(port->isBitClear(9));
        EXPECT_TRUE(port->isBitClear(255));
    }
}

TEST_F(DigitalPortTest, InputTestReadsTheRegisterOnceAndLeavesTheShadow)
{
    struct Case {
        std::uint8_t lines;
        std::uint8_t bit;  // counted from 0
        bool clear;
    } const cases[] = {
        {0xFE, 0, true}, {0x01, 0, false}, {0x7F, 7, true}, {0x80, 7, false},
        {0xEF, 4, true}, {0xEF, 5, false}, {0x00, 8, true}, {0xFF, 8, true}, {0xFF, 255, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lines " << int{c.lines} << ", bit " << int{c.bit});
        ports.expectWrite(0x300, 0x3C);
        ports.expectRead(0x300, c.lines);
        ports.expectWrite(0x300, 0x3C);  // the shadow is still 0x3C
        DigitalPort port(0x3C);
        EXPECT_EQ(port.isInputClear(c.bit), c.clear);
        port.setBit(0);
        ports.verify();
    }
}

TEST_F(DigitalPortTest, GoingOutOfScopeLeavesTheOutputsAlone)
{
    ports.expectWrite(0x300, 0x12);
    {
        DigitalPort port(0x12);
    }
    { [[maybe_unused]] DigitalPort fresh; }
}

}  // namespace
