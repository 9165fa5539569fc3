#include <gtest/gtest.h>

#include <cstdint>

#include "platform/board_base.h"

namespace {

// What --base and base= accept: the bases an ISA board's jumpers can give,
// written as the user writes them, and nothing else.
TEST(BoardBase, AcceptsEveryJumperableBaseAndNothingElse)
{
    struct Case {
        const char* text;
        int base;  // -1: refused
    } const cases[] = {
        {"0x280", 0x280},
        {"0X2a0", 0x2A0},
        {"640", 0x280},
        {"0x100", 0x100},  // the lowest
        {"0x3F4", 0x3F4},  // the highest: the twelfth port is 0x3FF
        {"0x0300", 0x300},
        {"0xFC", -1},   // among the PC's own devices
        {"0x3F8", -1},  // the twelfth port would be past 0x3FF
        {"0x282", -1},  // not on a multiple of 4
        {"0x10280", -1},
        {"0x1000000000000280", -1},
        {"", -1},
        {"0x", -1},
        {"-0x280", -1},
        {"+640", -1},
        {" 0x280", -1},
        {"0x280 ", -1},
        {"280h", -1},
        {"0x28g", -1},
        {"6a0", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint16_t base = 0x1234;
        const bool ok = boardBase::parse(c.text, base);
        EXPECT_EQ(ok ? base : -1, c.base);
        if (!ok) {
            EXPECT_EQ(base, 0x1234) << "a refused value leaves the base as it was";
        }
    }
}

// The seam moves each of the twelve registers by the same distance, and
// back to where they are at the default base.
TEST(BoardBase, MovesTheRegisterMapToTheChosenBase)
{
    useBoardBase(0x100);
    EXPECT_EQ(chosenBoardBase(), 0x100);
    EXPECT_EQ(onBus(0x300), 0x100);
    EXPECT_EQ(onBus(0x30B), 0x10B);
    useBoardBase(0x3F4);
    EXPECT_EQ(onBus(0x307), 0x3FB);
    EXPECT_EQ(onBus(0x30B), 0x3FF);
    useBoardBase(boardBase::standard);
    EXPECT_EQ(onBus(0x304), 0x304);
}

}  // namespace
