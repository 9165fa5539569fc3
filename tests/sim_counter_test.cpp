#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/counter_channel.h"
#include "board/ports.h"
#include "sim/sim_ports.h"

// The simulated 8254 seen through the port operations, as the program on the
// bench sees the real chip. With the default rates one bus cycle is one CLK
// pulse, so a pulse count is also a number of accesses or idle cycles.
namespace {

constexpr std::uint16_t controlPort = 0x30B;

constexpr std::uint16_t countPort(int channel)
{
    return static_cast<std::uint16_t>(0x308 + channel);
}

struct Reading {
    std::uint16_t count;
    bool out;
    bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Reading& r)
{
    return os << "count 0x" << std::hex << r.count << std::dec << ", OUT " << (r.out ? "high" : "low");
}

class SimCounterTest : public testing::Test {
protected:
    void SetUp() override { powerUpSimBoard(); }

    SimBoard& board = simBoard();

    // Mode set with low-then-high access, then the count. Returns the pulse
    // at which the count's last byte was written.
    std::uint64_t program(int channel, int mode, std::uint16_t count, bool bcd = false)
    {
        writePortByte(controlPort, (channel << 6) | 0x30 | (mode << 1) | (bcd ? 1 : 0));
        writePortByte(countPort(channel), count & 0xFF);
        const std::uint64_t at = board.counterClocks();
        writePortByte(countPort(channel), count >> 8);
        return at;
    }

    // Programs the channel and, in the modes GATE starts, pulses GATE. Returns
    // the pulse at which counting was set off.
    std::uint64_t start(int channel, int mode, std::uint16_t count, bool bcd = false)
    {
        const std::uint64_t written = program(channel, mode, count, bcd);
        if (mode != 1 && mode != 5) {
            return written;
        }
        board.setCounterGate(channel, false);
        board.idle(3);
        const std::uint64_t trigger = board.counterClocks();
        board.setCounterGate(channel, true);
        return trigger;
    }

    void idleUntil(std::uint64_t pulse)
    {
        const std::uint64_t now = board.counterClocks();
        ASSERT_GE(pulse, now);
        board.idle(pulse - now);
    }

    std::uint16_t latchedCount(int channel)
    {
        writePortByte(controlPort, channel << 6);
        const std::int32_t low = readPortByte(countPort(channel));
        return static_cast<std::uint16_t>(low | readPortByte(countPort(channel)) << 8);
    }

    // OUT and the count at the same moment: now.
    Reading sample(int channel)
    {
        const bool out = board.counterOut(channel);
        return {latchedCount(channel), out};
    }

    std::uint8_t readBackStatus(int channel)
    {
        writePortByte(controlPort, 0xC0 | 0x20 | (2 << channel));  // status only
        return static_cast<std::uint8_t>(readPortByte(countPort(channel)));
    }
};

TEST_F(SimCounterTest, EachModeOverTime)
{
    struct Case {
        int mode;
        std::uint16_t count;
        std::uint64_t pulses;  // after the count was written, or the trigger
        Reading expected;
    } const cases[] = {
        // Mode 0: loaded on the first pulse, OUT high at N+1, then wrapping.
        {0, 4, 1, {4, false}}, {0, 4, 4, {1, false}}, {0, 4, 5, {0, true}}, {0, 4, 6, {0xFFFF, true}},
        {0, 4, 5 + 65536, {0, true}},
        {0, 0, 1, {0, false}}, {0, 0, 2, {0xFFFF, false}}, {0, 0, 65536, {1, false}}, {0, 0, 65537, {0, true}},
        // Mode 1: OUT low from the loading pulse for N pulses.
        {1, 3, 1, {3, false}}, {1, 3, 3, {1, false}}, {1, 3, 4, {0, true}}, {1, 3, 5, {0xFFFF, true}},
        // Mode 2: OUT low for the pulse at count 1, period N.
        {2, 3, 1, {3, true}}, {2, 3, 2, {2, true}}, {2, 3, 3, {1, false}}, {2, 3, 4, {3, true}},
        {2, 3, 6, {1, false}}, {2, 3, 3000, {1, false}}, {2, 3, 3001, {3, true}},
        {2, 0, 65536, {1, false}}, {2, 0, 65537, {0, true}},
        // Mode 3, even count: by two, OUT turning every N/2 pulses.
        {3, 4, 1, {4, true}}, {3, 4, 2, {2, true}}, {3, 4, 3, {4, false}}, {3, 4, 4, {2, false}},
        {3, 4, 5, {4, true}}, {3, 4, 4001, {4, true}}, {3, 4, 4003, {4, false}},
        // Mode 3, odd count: N-1 loaded, OUT high (N+1)/2 pulses, low (N-1)/2.
        {3, 5, 1, {4, true}}, {3, 5, 2, {2, true}}, {3, 5, 3, {0, true}}, {3, 5, 4, {4, false}},
        {3, 5, 5, {2, false}}, {3, 5, 6, {4, true}}, {3, 5, 5003, {0, true}}, {3, 5, 5004, {4, false}},
        {3, 0, 1, {0, true}}, {3, 0, 2, {0xFFFE, true}}, {3, 0, 32768, {2, true}}, {3, 0, 32769, {0, false}},
        {3, 0, 65537, {0, true}},
        // Mode 4: one low pulse at N+1, only once.
        {4, 3, 1, {3, true}}, {4, 3, 3, {1, true}}, {4, 3, 4, {0, false}}, {4, 3, 5, {0xFFFF, true}},
        {4, 3, 4 + 65536, {0, true}},
        // Mode 5: the same strobe, from the trigger.
        {5, 3, 1, {3, true}}, {5, 3, 4, {0, false}}, {5, 3, 5, {0xFFFF, true}},
        // Mode bits 6 and 7 are modes 2 and 3.
        {6, 3, 3, {1, false}}, {6, 3, 4, {3, true}}, {7, 4, 3, {4, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", count " << c.count << ", after " << c.pulses);
        powerUpSimBoard();
        const std::uint64_t started = start(2, c.mode, c.count);
        idleUntil(started + c.pulses);
        EXPECT_EQ(sample(2), c.expected);
    }
}

// BCD counts in four decades: 0 is 10000, and 0000 is followed by 9999. A
// decade loaded above 9 counts down from there until its first borrow.
TEST_F(SimCounterTest, BcdCountsAcrossTheWrapInEachMode)
{
    struct Case {
        int mode;
        std::uint16_t count;
        std::uint64_t pulses;  // after the count was written, or the trigger
        Reading expected;
    } const cases[] = {
        {0, 0x0003, 4, {0x0000, true}}, {0, 0x0003, 5, {0x9999, true}}, {0, 0x0003, 6, {0x9998, true}},
        {0, 0x0100, 2, {0x0099, false}}, {0, 0x0100, 101, {0x0000, true}},
        {0, 0x0000, 1, {0x0000, false}}, {0, 0x0000, 2, {0x9999, false}}, {0, 0x0000, 10000, {0x0001, false}},
        {0, 0x0000, 10001, {0x0000, true}}, {0, 0x0000, 10002, {0x9999, true}},
        {1, 0x0010, 1, {0x0010, false}}, {1, 0x0010, 2, {0x0009, false}}, {1, 0x0010, 11, {0x0000, true}},
        {1, 0x0010, 12, {0x9999, true}},
        // Mode 2: period 10, not 16.
        {2, 0x0010, 10, {0x0001, false}}, {2, 0x0010, 11, {0x0010, true}}, {2, 0x0010, 21, {0x0010, true}},
        {2, 0x0000, 2, {0x9999, true}}, {2, 0x0000, 10000, {0x0001, false}}, {2, 0x0000, 10001, {0x0000, true}},
        // Mode 3: by two, half-cycles of 5 and of 5000.
        {3, 0x0010, 2, {0x0008, true}}, {3, 0x0010, 5, {0x0002, true}}, {3, 0x0010, 6, {0x0010, false}},
        {3, 0x0011, 6, {0x0000, true}}, {3, 0x0011, 7, {0x0010, false}},
        {3, 0x0000, 2, {0x9998, true}}, {3, 0x0000, 5000, {0x0002, true}}, {3, 0x0000, 5001, {0x0000, false}},
        {4, 0x0010, 11, {0x0000, false}}, {4, 0x0010, 12, {0x9999, true}},
        {5, 0x0010, 11, {0x0000, false}}, {5, 0x0010, 12, {0x9999, true}},
        // Decades above 9: F counts 15 pulses, A0 is a hundred.
        {0, 0x000F, 2, {0x000E, false}}, {0, 0x000F, 16, {0x0000, true}}, {0, 0x00A0, 2, {0x0099, false}},
        {0, 0x00A0, 101, {0x0000, true}}, {0, 0xFFFF, 16666, {0x0000, true}}, {0, 0xFFFF, 16667, {0x9999, true}},
        {2, 0x000C, 12, {0x0001, false}}, {2, 0x000C, 13, {0x000C, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", BCD count " << std::hex << c.count << std::dec
                                        << ", after " << c.pulses);
        powerUpSimBoard();
        const std::uint64_t started = start(2, c.mode, c.count, true);
        idleUntil(started + c.pulses);
        EXPECT_EQ(sample(2), c.expected);
    }
}

// Advancing in one stretch must land where advancing pulse by pulse does:
// the lazy arithmetic against the plain step.
TEST_F(SimCounterTest, OneLongStretchEqualsManySinglePulses)
{
    struct Counts {
        bool bcd;
        std::vector<std::uint16_t> counts;
    } const runs[] = {
        {false, {2, 3, 6, 7, 0x101, 0}},
        // BCD, with decades above 9 among them.
        {true, {0x0002, 0x0003, 0x0006, 0x0007, 0x0101, 0x0000, 0x00A3, 0x0F0F, 0x1B0E}},
    };
    for (const Counts& run : runs) {
        for (int mode = 0; mode <= 5; ++mode) {
            for (std::uint16_t count : run.counts) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << ", count 0x" << std::hex << count
                                                << (run.bcd ? " BCD" : ""));
                powerUpSimBoard();
                const std::uint64_t started = start(1, mode, count, run.bcd);
                idleUntil(started + 1);
                const SimBoard atStart = board;
                SimBoard stepped = board;
                std::uint64_t span = count;
                if (run.bcd) {
                    span = 0;
                    for (int digit = 3; digit >= 0; --digit) {
                        span = span * 10 + ((count >> (4 * digit)) & 0xF);
                    }
                }
                if (span == 0) {
                    span = run.bcd ? 10000 : 0x10000;
                }
                for (std::uint64_t pulse = 1; pulse <= 2 * span + 3; ++pulse) {
                    SimBoard jumped = atStart;
                    jumped.idle(pulse - 1);
                    const bool jumpedOut = jumped.counterOut(1);
                    const bool steppedOut = stepped.counterOut(1);
                    if (jumpedOut != steppedOut) {
                        FAIL() << "OUT differs after " << pulse << " pulses";
                    }
                    // Latch on copies, so the stepped board keeps its own time.
                    SimBoard a = jumped;
                    SimBoard b = stepped;
                    a.write(controlPort, 1 << 6);
                    b.write(controlPort, 1 << 6);
                    const int lowA = a.read(countPort(1));
                    const int countA = lowA | a.read(countPort(1)) << 8;
                    const int lowB = b.read(countPort(1));
                    const int countB = lowB | b.read(countPort(1)) << 8;
                    if (countA != countB) {
                        FAIL() << "count differs after " << pulse << " pulses: 0x" << std::hex << countA
                               << " in one stretch, 0x" << countB << " pulse by pulse";
                    }
                    stepped.idle(1);
                }
            }
        }
    }
}

TEST_F(SimCounterTest, ModeSetDrivesOutAndStopsTheCountUntilANewOne)
{
    const std::uint64_t started = program(0, 2, 100);
    idleUntil(started + 10);
    writePortByte(controlPort, 0x34);
    EXPECT_TRUE(board.counterOut(0));
    const std::uint16_t stopped = latchedCount(0);
    EXPECT_EQ(stopped, 91);  // latched one pulse after the mode set
    board.idle(50);
    EXPECT_EQ(latchedCount(0), stopped);
    EXPECT_EQ(readBackStatus(0) & 0x40, 0x40) << "null count until a count is written";

    writePortByte(countPort(0), 50);
    writePortByte(countPort(0), 0);
    EXPECT_EQ(latchedCount(0), 50);  // loaded on the pulse after the write
    EXPECT_EQ(latchedCount(0), 47);

    // Mode 0 drops OUT, every other mode raises it.
    idleUntil(program(1, 0, 2) + 5);
    EXPECT_TRUE(board.counterOut(1));
    writePortByte(controlPort, 0x70);
    EXPECT_FALSE(board.counterOut(1));
    writePortByte(controlPort, 0x78);
    EXPECT_TRUE(board.counterOut(1));
}

TEST_F(SimCounterTest, Mode0FirstByteStopsTheCountAndDropsOut)
{
    idleUntil(program(0, 0, 3) + 10);
    EXPECT_TRUE(board.counterOut(0));
    writePortByte(countPort(0), 0x10);
    EXPECT_FALSE(board.counterOut(0));
    const std::uint16_t held = latchedCount(0);
    EXPECT_EQ(latchedCount(0), held);
    writePortByte(countPort(0), 0x00);
    EXPECT_EQ(sample(0), (Reading{0x10, false}));
    board.idle(13);
    EXPECT_EQ(sample(0), (Reading{0, true}));
}

TEST_F(SimCounterTest, NewCountInModes2And3WaitsForThePeriodToEnd)
{
    for (int mode : {2, 3}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        powerUpSimBoard();
        const std::uint64_t started = program(0, mode, 10);
        idleUntil(started + 1);
        writePortByte(countPort(0), 3);
        writePortByte(countPort(0), 0);
        EXPECT_EQ(readBackStatus(0) & 0x40, 0x40);
        // The old count runs on: mode 2 is in its low pulse at pulse 10 and
        // reloads at 11; mode 3 turns OUT after its first half of 5 pulses.
        const std::uint64_t end = started + (mode == 2 ? 11 : 6);
        idleUntil(end - 1);
        EXPECT_EQ(board.counterOut(0), mode == 3);
        idleUntil(end);
        EXPECT_EQ(sample(0), mode == 2 ? (Reading{3, true}) : (Reading{2, false}));
        EXPECT_EQ(readBackStatus(0) & 0x40, 0);
    }
}

TEST_F(SimCounterTest, GateStopsStartsAndRetriggers)
{
    // Mode 0: GATE low holds the count and leaves OUT alone.
    const std::uint64_t written = program(0, 0, 20);
    idleUntil(written + 5);
    board.setCounterGate(0, false);
    EXPECT_EQ(latchedCount(0), 16);
    board.idle(100);
    EXPECT_EQ(sample(0), (Reading{16, false}));
    board.setCounterGate(0, true);
    board.idle(1);
    EXPECT_EQ(latchedCount(0), 15);

    // Mode 2: GATE low raises OUT at once, even in the low pulse; the rising
    // edge reloads the count at the next pulse.
    idleUntil(program(1, 2, 5) + 5);
    EXPECT_FALSE(board.counterOut(1));
    board.setCounterGate(1, false);
    EXPECT_TRUE(board.counterOut(1));
    board.idle(10);
    EXPECT_EQ(sample(1), (Reading{1, true}));
    board.setCounterGate(1, true);
    board.idle(1);
    EXPECT_EQ(sample(1), (Reading{5, true}));

    // Mode 3 the same: OUT up at once, the half-cycle restarted by the edge.
    idleUntil(program(0, 3, 6) + 5);
    EXPECT_FALSE(board.counterOut(0));
    board.setCounterGate(0, false);
    EXPECT_TRUE(board.counterOut(0));
    board.idle(10);
    EXPECT_EQ(sample(0), (Reading{4, true})) << "held where the gate fell";
    board.setCounterGate(0, true);
    board.idle(1);
    EXPECT_EQ(sample(0), (Reading{6, true}));
    EXPECT_EQ(sample(0), (Reading{6, false})) << "three pulses later";

    // Mode 1: a trigger during the one-shot starts it again.
    const std::uint64_t fired = start(2, 1, 10);
    idleUntil(fired + 6);
    EXPECT_FALSE(board.counterOut(2));
    board.setCounterGate(2, false);
    board.setCounterGate(2, true);
    board.idle(10);
    EXPECT_FALSE(board.counterOut(2));
    board.idle(1);
    EXPECT_TRUE(board.counterOut(2));
}

TEST_F(SimCounterTest, TriggeredModesWaitForGate)
{
    for (int mode : {1, 5}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        powerUpSimBoard();
        program(0, mode, 3);
        board.idle(100);
        EXPECT_TRUE(board.counterOut(0));
        EXPECT_EQ(readBackStatus(0), 0xC0 | 0x30 | (mode << 1)) << "OUT high, count not taken yet";
        board.setCounterGate(0, false);
        board.setCounterGate(0, true);
        board.idle(1);
        EXPECT_EQ(readBackStatus(0), (mode == 5 ? 0x80 : 0x00) | 0x30 | (mode << 1));
    }
}

// GATE low from before the mode set: a count written in modes 0, 2, 3 and 4
// is still loaded at the next CLK pulse (null count clears) and then held,
// since GATE only enables counting; modes 1 and 5 take it only at the pulse
// after a trigger, so null count stays. OUT: low in mode 0 until the
// terminal count, high in every other mode (GATE low holds 2 and 3 high).
TEST_F(SimCounterTest, GateLowLoadsButDoesNotCount)
{
    struct Case {
        int mode;
        std::uint8_t status;  // OUT, null count, then the mode word's bits 5-0
        std::uint16_t count;  // latched after the pulses
    } const cases[] = {
        {0, 0x00 | 0x30 | (0 << 1), 50000}, {1, 0xC0 | 0x30 | (1 << 1), 0},
        {2, 0x80 | 0x30 | (2 << 1), 50000}, {3, 0x80 | 0x30 | (3 << 1), 50000},
        {4, 0x80 | 0x30 | (4 << 1), 50000}, {5, 0xC0 | 0x30 | (5 << 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        powerUpSimBoard();
        board.setCounterGate(2, false);
        program(2, c.mode, 50000);
        board.idle(1000);
        EXPECT_EQ(readBackStatus(2), c.status);
        EXPECT_EQ(latchedCount(2), c.count);
        // The rise lets 0 and 4 count on from the loaded count; in 1, 2, 3
        // and 5 it is a trigger that (re)loads it at the next pulse.
        const std::uint64_t rise = board.counterClocks();
        board.setCounterGate(2, true);
        idleUntil(rise + 11);
        const bool reloads = c.mode != 0 && c.mode != 4;
        EXPECT_EQ(latchedCount(2), c.mode == 3 ? 50000 - 20 : reloads ? 50000 - 10 : 50000 - 11);
        EXPECT_EQ(readBackStatus(2) & 0x40, 0);
    }
}

// A GATE rise is held until the next CLK pulse samples it, so one that comes
// just before the count is complete still fires once the count is there.
TEST_F(SimCounterTest, TriggerJustBeforeTheCountFiresAtTheNextPulse)
{
    enum class Op { write, gateLow, gateHigh, pulse };
    struct Step {
        Op op;
        std::uint16_t port = 0;
        std::uint8_t value = 0;
    };
    constexpr Step gateLow{Op::gateLow}, gateHigh{Op::gateHigh}, pulse{Op::pulse};
    struct Case {
        const char* name;
        std::vector<Step> steps;  // each write is one pulse; GATE takes none
        const char* out;          // OUT at each of the pulses from the last write on
    } const cases[] = {
        {"mode 1, low byte, rise before the count",
         {{Op::write, controlPort, 0x12}, gateLow, gateHigh, {Op::write, 0x308, 3}},
         "LLLHHH"},
        {"mode 5, low byte, rise before the count",
         {{Op::write, controlPort, 0x1A}, gateLow, gateHigh, {Op::write, 0x308, 3}},
         "HHHLHH"},
        {"mode 1, rise between the low and the high byte",
         {{Op::write, controlPort, 0x32}, gateLow, {Op::write, 0x308, 3}, gateHigh, {Op::write, 0x308, 0}},
         "LLLHHH"},
        {"mode 1, a pulse between the rise and the count",
         {{Op::write, controlPort, 0x12}, gateLow, gateHigh, pulse, {Op::write, 0x308, 3}},
         "HHHHHH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        powerUpSimBoard();
        std::uint64_t written = 0;
        for (const Step& s : c.steps) {
            switch (s.op) {
            case Op::write:
                written = board.counterClocks();
                writePortByte(s.port, s.value);
                break;
            case Op::gateLow:
                board.setCounterGate(0, false);
                break;
            case Op::gateHigh:
                board.setCounterGate(0, true);
                break;
            case Op::pulse:
                board.idle(1);
                break;
            }
        }
        std::string out;
        for (std::size_t k = 1; k <= std::strlen(c.out); ++k) {
            idleUntil(written + k);
            out += board.counterOut(0) ? 'H' : 'L';
        }
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(SimCounterTest, LatchHoldsTheCountUntilBothBytesAreRead)
{
    const std::uint64_t written = program(0, 2, 0x1234);
    idleUntil(written + 0x35);  // count 0x1200
    writePortByte(controlPort, 0x00);
    writePortByte(controlPort, 0x00);  // ignored: the first latch is unread
    board.idle(500);
    EXPECT_EQ(readPortByte(0x308), 0x00);
    board.idle(500);
    EXPECT_EQ(readPortByte(0x308), 0x12);
    // Released: the next latch takes the count of its own moment.
    EXPECT_EQ(latchedCount(0), 0x1200 - 1004);

    // A latch while a live two-byte read is half done is ignored, as real
    // parts do: the read ends on the live high byte and nothing stays latched.
    // The live count is 0x1235 less the pulses since the count was written.
    std::uint64_t now = board.counterClocks() - written;
    EXPECT_EQ(readPortByte(0x308), (0x1235 - now) & 0xFF);
    writePortByte(controlPort, 0x00);
    board.idle(0x200);
    EXPECT_EQ(readPortByte(0x308), (0x1235 - now - 0x202) >> 8);
    EXPECT_EQ(readPortByte(0x308), (0x1235 - now - 0x203) & 0xFF);
    EXPECT_EQ(readPortByte(0x308), (0x1235 - now - 0x204) >> 8);

    // Reads and writes keep separate byte orders: a new count written between
    // the two latched bytes changes neither.
    now = board.counterClocks() - written;
    writePortByte(controlPort, 0x00);
    EXPECT_EQ(readPortByte(0x308), (0x1235 - now) & 0xFF);
    writePortByte(0x308, 0x00);
    EXPECT_EQ(readPortByte(0x308), (0x1235 - now) >> 8);
    writePortByte(0x308, 0x20);
    EXPECT_EQ(readBackStatus(0) & 0x40, 0x40) << "the 0x2000 waits for the period's end";
}

TEST_F(SimCounterTest, ReadBackLatchesStatusAndCount)
{
    writePortByte(controlPort, 0x74);  // channel 1, mode 2
    EXPECT_EQ(readBackStatus(1), 0x80 | 0x40 | 0x34);
    writePortByte(0x309, 0x00);
    writePortByte(0x309, 0x01);
    EXPECT_EQ(readBackStatus(1), 0x80 | 0x34) << "loaded: null count clear";
    writePortByte(controlPort, 0xB0);  // channel 2, mode 0
    EXPECT_EQ(readBackStatus(2), 0x00 | 0x40 | 0x30);

    // One command for all three channels: each gives its status, then its
    // count, both of the command's moment. Pulses counted from power-up.
    powerUpSimBoard();
    writePortByte(controlPort, 0x16);  // channel 0: low byte only, mode 3
    writePortByte(0x308, 0x08);        // count 8 at pulse 1, loaded at 2
    writePortByte(controlPort, 0x74);
    writePortByte(0x309, 0x00);
    writePortByte(0x309, 0x01);        // 0x100 at pulse 4, loaded at 5
    writePortByte(controlPort, 0xB0);  // channel 2 waits for a count
    board.idle(1);
    writePortByte(controlPort, 0xCE);  // pulse 7
    board.idle(3);
    // Channel 0's OUT has risen again by now, but the status stays latched.
    writePortByte(controlPort, 0xEE);
    EXPECT_EQ(readPortByte(0x308), 0x16) << "OUT low, count loaded";
    EXPECT_EQ(readPortByte(0x308), 0x06) << "one byte: low byte only";
    EXPECT_EQ(readPortByte(0x309), 0x80 | 0x34);
    EXPECT_EQ(readPortByte(0x309), 0xFE);
    EXPECT_EQ(readPortByte(0x309), 0x00);
    EXPECT_EQ(readPortByte(0x30A), 0x40 | 0x30);
    EXPECT_EQ(readPortByte(0x30A), 0x00);
    EXPECT_EQ(readPortByte(0x30A), 0x00);

    // Count only, channel 1, at pulse 20: no status byte in front.
    writePortByte(controlPort, 0xD4);
    EXPECT_EQ(readPortByte(0x309), 0xF1);
    EXPECT_EQ(readPortByte(0x309), 0x00);
}

TEST_F(SimCounterTest, BcdLatchAndReadBackGiveTheDecades)
{
    const std::uint64_t written = program(1, 2, 0x0100, true);
    EXPECT_EQ(readBackStatus(1), 0x80 | 0x35) << "loaded, BCD bit kept";
    idleUntil(written + 12);
    writePortByte(controlPort, 0xD4);  // count only, channel 1
    EXPECT_EQ(readPortByte(0x309), 0x89);
    EXPECT_EQ(readPortByte(0x309), 0x00);
    EXPECT_EQ(latchedCount(1), 0x0086) << "three accesses on";
}

TEST_F(SimCounterTest, SingleByteAccessOrders)
{
    // Low byte only: the high byte is 0 and every read returns the low byte.
    writePortByte(controlPort, 0x10);
    writePortByte(0x308, 0x05);
    EXPECT_EQ(readPortByte(0x308), 0x05);
    EXPECT_EQ(readPortByte(0x308), 0x04);
    // High byte only: the low byte is 0, and a latch holds one byte.
    writePortByte(controlPort, 0x60);
    const std::uint64_t written = board.counterClocks();
    writePortByte(0x309, 0x02);
    EXPECT_EQ(readPortByte(0x309), 0x02);
    board.idle(1);
    EXPECT_EQ(readPortByte(0x309), 0x01);  // 0x01FE
    idleUntil(written + 1 + 0x100);        // 0x0100
    writePortByte(controlPort, 0x40);
    board.idle(5);
    EXPECT_EQ(readPortByte(0x309), 0x01) << "latched 0x0100";
    EXPECT_EQ(readPortByte(0x309), 0x00) << "live 0x00F9";
}

TEST_F(SimCounterTest, UnlatchedReadTearsWhereTheCountCrossesAByte)
{
    // Through the driver: read() takes its two bytes one pulse apart.
    CounterChannel counter(0, 0);
    counter.load(0x0102);  // 0x0102 on the next pulse, 0x0100 two later
    board.idle(2);
    EXPECT_EQ(counter.read(), 0x0000) << "0x00 of 0x0100, then 0x00 of 0x00FF";
    board.idle(0xFE);      // the count is 0x0000 at the next access
    EXPECT_EQ(counter.read(), 0xFF00) << "0x00 of 0x0000, then 0xFF of 0xFFFF";

    counter.load(0x0102);
    board.idle(2);
    EXPECT_EQ(counter.readLatched(), 0x0100);
    EXPECT_EQ(counter.readLatched(), 0x00FD);
}

TEST_F(SimCounterTest, CounterClockRunsAgainstBusCycles)
{
    struct Case {
        std::uint32_t busCycleNs, clockHz;
        std::uint64_t cycles, pulses;
    } const cases[] = {
        {1000, 1000000, 1000, 1000},
        {1000, 250000, 1000, 250},
        {1000, 3000000, 1000, 3000},
        {1000, 1193182, 1000000, 1193182},  // no drift over a second
        {500, 1000000, 1000, 500},
        {1000, 10000000, 100000000000000, 1000000000000000},
        {1000, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.busCycleNs << " ns, " << c.clockHz << " Hz");
        powerUpSimBoard();
        board.idle(7);
        board.setBusCycle(c.busCycleNs);
        board.setCounterClock(c.clockHz);
        const std::uint64_t before = board.counterClocks();
        for (std::uint64_t done = 0; done < c.cycles; done += c.cycles / 4) {
            board.idle(c.cycles / 4);
            board.counterClocks();
        }
        EXPECT_EQ(board.counterClocks() - before, c.pulses);
    }

    // The counter counts CLK pulses, not accesses.
    powerUpSimBoard();
    board.setCounterClock(250000);
    writePortByte(controlPort, 0x30);
    writePortByte(0x308, 0xE8);
    writePortByte(0x308, 0x03);  // 1000
    board.idle(4000);
    EXPECT_EQ(latchedCount(0), 1000 - 999);
}

TEST_F(SimCounterTest, ControlRegisterReadsHigh)
{
    program(0, 2, 10);
    EXPECT_EQ(readPortByte(controlPort), 0xFF);
}

using SimCounterDeathTest = SimCounterTest;

TEST_F(SimCounterDeathTest, WhatIsNotSimulatedStopsLoudly)
{
    EXPECT_DEATH(program(0, 2, 1), "count 1 in mode 2");
    EXPECT_DEATH(program(0, 3, 1), "count 1 in mode 3");
}

}  // namespace
