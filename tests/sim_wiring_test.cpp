#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "board/ports.h"
#include "sim/board_lines.h"
#include "sim/input_source.h"
#include "sim/sim_ports.h"

// The simulated board with wires between its pins, seen through the port
// operations and, for edge times, a recording observer. With the default
// rates a bus cycle and a CLK pulse are both 1 us.
namespace {

constexpr std::uint16_t controlPort = 0x30B;
constexpr int out0 = boardLines::counterOutShift;
constexpr int out1 = boardLines::counterOutShift + 1;
constexpr int gate0 = boardLines::counterGateShift;
constexpr int pa0 = boardLines::portAShift;
constexpr int pb0 = boardLines::portBShift;

std::uint16_t countPort(int channel)
{
    return static_cast<std::uint16_t>(0x308 + channel);
}

void program(int channel, int mode, std::uint16_t count)
{
    writePortByte(controlPort, (channel << 6) | 0x30 | (mode << 1));
    writePortByte(countPort(channel), count & 0xFF);
    writePortByte(countPort(channel), count >> 8);
}

std::uint16_t latched(int channel)
{
    writePortByte(controlPort, channel << 6);
    const int low = readPortByte(countPort(channel));
    return static_cast<std::uint16_t>(low | readPortByte(countPort(channel)) << 8);
}

struct Recorder : LineObserver {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> changes;
    void linesChanged(std::uint64_t timeNs, std::uint64_t lines) override { changes.emplace_back(timeNs, lines); }

    // When the line went to this level.
    std::vector<std::uint64_t> edges(int bit, bool rising) const
    {
        std::vector<std::uint64_t> times;
        for (std::size_t i = 1; i < changes.size(); ++i) {
            const bool before = ((changes[i - 1].second >> bit) & 1) != 0;
            const bool after = ((changes[i].second >> bit) & 1) != 0;
            if (before != after && after == rising) {
                times.push_back(changes[i].first);
            }
        }
        return times;
    }
};

class SimWiringTest : public testing::Test {
protected:
    void SetUp() override { powerUpSimBoard(); }
    void TearDown() override { board.setObserver(nullptr); }

    SimBoard& board = simBoard();
    Recorder recorder;
};

// Channel 0 divides by N and its OUT clocks channel 1, which divides by M:
// OUT1 falls once every N x M clocks, at one of OUT0's falling edges (the
// M-1th after the one that loaded it, as mode 2 goes low at count 1).
TEST_F(SimWiringTest, CascadeDividesByNTimesM)
{
    struct Case {
        int mode0;
        std::uint16_t n;
        std::uint16_t m;
    } const cases[] = {{2, 2, 3}, {2, 10, 5}, {3, 7, 4}, {3, 10, 2}, {2, 1000, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode0 << ", N " << c.n << ", M " << c.m);
        powerUpSimBoard();
        recorder.changes.clear();
        board.wireCounterClock(1, out0);
        board.setObserver(&recorder);
        program(1, 2, c.m);
        program(0, c.mode0, c.n);
        board.idle(std::uint64_t{c.n} * c.m * 4 + 2 * c.n);
        board.observeUntilNow();
        const std::vector<std::uint64_t> out0Falls = recorder.edges(out0, false);
        const std::vector<std::uint64_t> out1Falls = recorder.edges(out1, false);
        ASSERT_GE(out1Falls.size(), 3u);
        ASSERT_GE(out0Falls.size(), c.m);
        EXPECT_EQ(out1Falls[0], out0Falls[c.m - 1]);
        for (std::size_t i = 1; i < out1Falls.size(); ++i) {
            EXPECT_EQ(out1Falls[i] - out1Falls[i - 1], std::uint64_t{c.n} * c.m * 1000) << "fall " << i;
        }
        board.setObserver(nullptr);
    }
}

// A counter whose CLK is wired counts nothing from its own clock.
TEST_F(SimWiringTest, AWiredClockReplacesTheOwnOne)
{
    board.wireCounterClock(1, boardLines::digitalOutShift);
    program(1, 0, 100);
    board.idle(500);
    EXPECT_EQ(latched(1), 0u) << "no edge yet: the count is not even loaded";
    for (int pulse = 0; pulse < 11; ++pulse) {
        writePortByte(ports::digitalRegister, 0x01);
        writePortByte(ports::digitalRegister, 0x00);  // the falling edge counts
    }
    EXPECT_EQ(latched(1), 90u) << "one edge loads, ten count";
}

// An OUT edge is told at its own time even when counterOut() or lines()
// brought the counters past it between accesses: OUT1 rises at 7 us.
TEST_F(SimWiringTest, EdgesSeenBetweenAccessesKeepTheirTimes)
{
    for (const bool byLines : {false, true}) {
        SCOPED_TRACE(byLines ? "lines()" : "counterOut()");
        powerUpSimBoard();
        recorder.changes.clear();
        board.setObserver(&recorder);
        writePortByte(controlPort, 0x70);
        writePortByte(countPort(1), 4);
        writePortByte(countPort(1), 0);
        board.idle(20);
        if (byLines) {
            board.lines();
        } else {
            board.counterOut(1);
        }
        readPortByte(ports::digitalRegister);
        EXPECT_EQ(recorder.edges(out1, true), std::vector<std::uint64_t>{7000});
        board.setObserver(nullptr);
    }
}

// out0:pa0, a 10 us square wave sampled by a program reading port A once a
// microsecond: five reads high, five low, an edge every five reads; the
// other lines float high.
TEST_F(SimWiringTest, CounterOutReadOnPortA)
{
    board.driveInputs(SimBoard::Inputs::portA, std::make_shared<WiredInput>(std::vector<Wire>{{out0, pa0}}, pa0));
    writePortByte(ports::ppiControl, 0x90);
    program(0, 3, 10);
    std::vector<int> levels;
    int edges = 0;
    for (int read = 0; read < 100; ++read) {
        const int value = readPortByte(ports::ppiPortA);
        ASSERT_EQ(value | 1, 0xFF);
        levels.push_back(value & 1);
        edges += read > 0 && levels[read] != levels[read - 1] ? 1 : 0;
    }
    EXPECT_EQ(edges, 19);
    for (int read = 10; read < 100; ++read) {
        EXPECT_EQ(levels[read], levels[read - 10]) << "read " << read;
    }
    int high = 0;
    for (int read = 0; read < 10; ++read) {
        high += levels[read];
    }
    EXPECT_EQ(high, 5);
}

// pb0:gate0 under program control: GATE low holds the count, high again
// restarts it (mode 2 reloads on a GATE rise).
TEST_F(SimWiringTest, PortBLineGatesACount)
{
    board.driveInputs(SimBoard::Inputs::gate0, std::make_shared<WiredInput>(std::vector<Wire>{{pb0, gate0}}, gate0));
    writePortByte(ports::ppiControl, 0x90);  // B output, cleared: GATE low
    EXPECT_FALSE((board.lines() >> gate0) & 1);
    writePortByte(ports::ppiPortB, 0x01);
    program(0, 2, 1000);
    board.idle(100);
    const std::uint16_t running = latched(0);
    EXPECT_LT(running, 1000 - 90);
    writePortByte(ports::ppiPortB, 0x00);
    const std::uint16_t held = latched(0);
    board.idle(200);
    EXPECT_EQ(latched(0), held) << "GATE low stops the count";
    writePortByte(ports::ppiPortB, 0x01);
    board.idle(10);
    EXPECT_GT(latched(0), 1000 - 20) << "a GATE rise reloads the count";
    writePortByte(ports::ppiControl, 0x92);  // B input: the wire floats high
    EXPECT_TRUE((board.lines() >> gate0) & 1);
}

// A scripted GATE rise at 10 us triggers mode 1: OUT1 low from the next
// pulse, high again after the count of 5.
TEST_F(SimWiringTest, ScriptedGateTriggersMode1)
{
    board.driveInputs(SimBoard::Inputs::gate1,
                      std::make_shared<ScriptedInput>(std::vector<ScriptStep>{{0, 0}, {10000, 1}}));
    board.setObserver(&recorder);
    program(1, 1, 5);
    board.idle(30);
    board.observeUntilNow();
    EXPECT_EQ(recorder.edges(out1, false), std::vector<std::uint64_t>{11000});
    EXPECT_EQ(recorder.edges(out1, true), (std::vector<std::uint64_t>{0, 16000})) << "the mode word raises it first";
    EXPECT_EQ(recorder.edges(boardLines::counterGateShift + 1, true), std::vector<std::uint64_t>{10000});
}

// Ports B and C as inputs read what drives them.
TEST_F(SimWiringTest, PortsBAndCInputsCanBeDriven)
{
    board.driveInputs(SimBoard::Inputs::portB, std::make_shared<FixedInput>(0x5A));
    board.driveInputs(SimBoard::Inputs::portC, std::make_shared<FixedInput>(0xC3));
    writePortByte(ports::ppiControl, 0x9B);  // every port an input
    EXPECT_EQ(readPortByte(ports::ppiPortB), 0x5A);
    EXPECT_EQ(readPortByte(ports::ppiPortC), 0xC3);
    writePortByte(ports::ppiControl, 0x93);  // C lower an input, upper an output (cleared)
    EXPECT_EQ(readPortByte(ports::ppiPortC), 0x03);
}

// A flaky pin is wrong about once in N reads, in the same reads for the
// same seed, and only that pin.
TEST_F(SimWiringTest, FlakyPinRepeatsForItsSeed)
{
    auto wrongReads = [this](std::uint64_t seed) {
        powerUpSimBoard();
        board.driveInputs(SimBoard::Inputs::portA, std::make_shared<FixedInput>(0x00));
        board.makeFlaky(pa0 + 3, 10, seed);
        writePortByte(ports::ppiControl, 0x90);
        std::vector<int> wrong;
        for (int read = 0; read < 2000; ++read) {
            const int value = readPortByte(ports::ppiPortA);
            EXPECT_EQ(value & ~0x08, 0);
            if (value != 0) {
                wrong.push_back(read);
            }
        }
        return wrong;
    };
    const std::vector<int> first = wrongReads(7);
    EXPECT_EQ(wrongReads(7), first);
    EXPECT_NE(wrongReads(8), first);
    // std::mt19937_64 gives the same numbers on every standard library, so
    // seed 7 at one in 10 fails exactly these reads of the 2000.
    EXPECT_EQ(first.size(), 214u);
    ASSERT_GE(first.size(), 5u);
    EXPECT_EQ(std::vector<int>(first.begin(), first.begin() + 5), (std::vector<int>{1, 9, 22, 34, 41}));
}

// A flaky contact is an input's: a mode word that makes its line an output
// the program drives stops the board, and one that leaves it an input does
// not.
TEST_F(SimWiringTest, FlakyPinOnAnOutputStops)
{
    powerUpSimBoard();
    board.makeFlaky(boardLines::portBShift + 2, 4, 1);
    writePortByte(ports::ppiControl, 0x92);  // A and B inputs
    writePortByte(ports::ppiControl, 0x9B);  // every port an input
    EXPECT_DEATH(writePortByte(ports::ppiControl, 0x90), "pb2 is flaky, but the mode word 0x90 makes it an output");
}

}  // namespace
