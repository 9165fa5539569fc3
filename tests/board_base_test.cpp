#include <gtest/gtest.h>

#include <cstdint>

#include "board/board_base.h"
#include "platform/board_offset.h"

namespace {

// What --base and base= accept: the bases an ISA board's jumpers can give,
// written as the user writes them, clear of the devices every PC host
// drives, and nothing else; each refusal says why.
TEST(BoardBase, AcceptsEveryFreeJumperableBaseAndNothingElse)
{
    constexpr const char* range = boardBase::rule;
    constexpr const char* display = "its ports would overlap the display adapter's (0x3B0-0x3DF)";
    constexpr const char* com1 = "its ports would overlap COM1 (0x3F8-0x3FF)";
    struct Case {
        const char* text;
        int base;         // -1: refused
        const char* why;  // the refusal, when refused
    } const cases[] = {
        {"0x280", 0x280, nullptr},
        {"0X2a0", 0x2A0, nullptr},
        {"640", 0x280, nullptr},
        {"0x100", 0x100, nullptr},  // the lowest
        {"0x0300", 0x300, nullptr},
        {"0x3A4", 0x3A4, nullptr},  // its last port 0x3AF, just below the display adapter's
        {"0x3A8", -1, display},     // its last port 0x3B3
        {"0x3C0", -1, display},
        {"0x3DC", -1, display},     // its first port 0x3DC
        {"0x3E0", 0x3E0, nullptr},  // just above the display adapter's
        {"0x3EC", 0x3EC, nullptr},  // its last port 0x3F7, just below COM1's
        {"0x3F0", -1, com1},        // its last port 0x3FB, COM1's line control register
        {"0x3F4", -1, com1},        // the highest the range allows
        {"0xFC", -1, range},        // among the PC's own devices
        {"0x3F8", -1, range},       // the twelfth port would be past 0x3FF
        {"0x282", -1, range},       // not on a multiple of 4
        {"0x10280", -1, range},
        {"0x1000000000000280", -1, range},
        {"", -1, range},
        {"0x", -1, range},
        {"-0x280", -1, range},
        {"+640", -1, range},
        {" 0x280", -1, range},
        {"0x280 ", -1, range},
        {"280h", -1, range},
        {"0x28g", -1, range},
        {"6a0", -1, range},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint16_t base = 0x1234;
        const char* why = boardBase::refusal(c.text, base);
        EXPECT_STREQ(why, c.why);
        EXPECT_EQ(why == nullptr ? base : -1, c.base);
        if (why != nullptr) {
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
    useBoardBase(0x3EC);
    EXPECT_EQ(onBus(0x307), 0x3F3);
    EXPECT_EQ(onBus(0x30B), 0x3F7);
    useBoardBase(boardBase::standard);
    EXPECT_EQ(onBus(0x304), 0x304);
}

}  // namespace
