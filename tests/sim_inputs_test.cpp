#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "board/digital_port.h"
#include "board/ports.h"
#include "sim/input_source.h"
#include "sim/loopback_cable.h"
#include "sim/sim_ports.h"

namespace {

constexpr std::uint8_t aInBOut = 0x90;  // the echo's mode word: A in, B and C out

// The board's inputs driven from outside, seen as software sees them:
// through the two port operations, one bus cycle (1 us) each.
class SimInputsTest : public ::testing::Test {
protected:
    void SetUp() override { powerUpSimBoard(); }

    void drive(SimBoard::Inputs inputs, std::shared_ptr<InputSource> source)
    {
        simBoard().driveInputs(inputs, std::move(source));
    }

    // Port A read at this many microseconds of virtual time.
    std::uint8_t portAAt(std::uint64_t us)
    {
        SimBoard& board = simBoard();
        board.idle(us * 1000 / SimBoard::defaultBusCycleNs - board.busCycles());
        return static_cast<std::uint8_t>(readPortByte(ports::ppiPortA));
    }
};

TEST_F(SimInputsTest, ScriptHoldsEachValueFromItsTimeOn)
{
    drive(SimBoard::Inputs::portA,
          std::make_shared<ScriptedInput>(std::vector<ScriptStep>{{2000, 0x30}, {10000, 0x31}, {10001, 0x32}}));
    EXPECT_EQ(portAAt(0), 0xFF) << "before the first step the lines float high";
    EXPECT_EQ(portAAt(1), 0xFF);
    EXPECT_EQ(portAAt(2), 0x30);
    EXPECT_EQ(portAAt(9), 0x30);
    EXPECT_EQ(portAAt(10), 0x31) << "a step at the very time of a read is seen by it";
    EXPECT_EQ(portAAt(11), 0x32);
    EXPECT_EQ(portAAt(5000), 0x32) << "the last value holds for ever";
}

TEST_F(SimInputsTest, RampStepsOnWithEveryReadOfPortAOnly)
{
    drive(SimBoard::Inputs::portA, std::make_shared<RampInput>());
    writePortByte(ports::ppiControl, aInBOut);
    for (int expected = 0; expected < 0x102; ++expected) {
        ASSERT_EQ(readPortByte(ports::ppiPortA), expected & 0xFF) << "read " << expected;
        writePortByte(ports::ppiPortB, expected);
        readPortByte(ports::ppiPortB);
        readPortByte(ports::digitalRegister);
    }
}

TEST_F(SimInputsTest, FixedByteOnTheDigitalInputs)
{
    drive(SimBoard::Inputs::digitalInputs, std::make_shared<FixedInput>(0x3C));
    writePortByte(ports::digitalRegister, 0xFF);
    EXPECT_EQ(readPortByte(ports::digitalRegister), 0x3C);
}

// Each cable's lines follow its source pins at the next access; a source
// set to input drives nothing and the far lines float high.
TEST_F(SimInputsTest, CablesFollowTheirSourcePins)
{
    struct Step {
        std::uint16_t port;
        std::uint8_t value;
    };
    struct Case {
        const char* name;
        LoopbackCable cable;
        SimBoard::Inputs inputs;
        std::vector<Step> writes;
        std::uint16_t readPort;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"b-to-a: A reads B's latch", LoopbackCable::bToA, SimBoard::Inputs::portA,
         {{ports::ppiControl, aInBOut}, {ports::ppiPortB, 0x5A}}, ports::ppiPortA, 0x5A},
        {"b-to-a: a mode word clears B, so A reads 0", LoopbackCable::bToA, SimBoard::Inputs::portA,
         {{ports::ppiControl, aInBOut}, {ports::ppiPortB, 0x5A}, {ports::ppiControl, aInBOut}}, ports::ppiPortA,
         0x00},
        {"b-to-a: B as input drives nothing", LoopbackCable::bToA, SimBoard::Inputs::portA,
         {{ports::ppiControl, 0x92}, {ports::ppiPortB, 0x5A}}, ports::ppiPortA, 0xFF},
        {"c-upper-to-lower: bits 4-7 onto 0-3", LoopbackCable::cUpperToLower, SimBoard::Inputs::portC,
         {{ports::ppiControl, 0x81}, {ports::ppiPortC, 0xA0}}, ports::ppiPortC, 0xAA},
        {"c-upper-to-lower: a bit set reaches the lower half", LoopbackCable::cUpperToLower,
         SimBoard::Inputs::portC, {{ports::ppiControl, 0x81}, {ports::ppiControl, 0x0D}}, ports::ppiPortC, 0x44},
        {"c-upper-to-lower: upper half as input floats high", LoopbackCable::cUpperToLower,
         SimBoard::Inputs::portC, {{ports::ppiControl, 0x89}, {ports::ppiPortC, 0x00}}, ports::ppiPortC, 0xFF},
        {"dio-out-to-in: the inputs read the outputs", LoopbackCable::dioOutToIn, SimBoard::Inputs::digitalInputs,
         {{ports::digitalRegister, 0xA5}}, ports::digitalRegister, 0xA5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        powerUpSimBoard();
        drive(c.inputs, std::make_shared<CableInput>(c.cable));
        for (const Step& write : c.writes) {
            writePortByte(write.port, write.value);
        }
        EXPECT_EQ(readPortByte(c.readPort), c.expected);
    }
}

// A walking one over the digital register's outputs, each read back on
// its inputs, as a bench self-test does: no mismatch with the cable, every
// step a mismatch without it.
TEST_F(SimInputsTest, DigitalWalkNeedsTheCable)
{
    auto mismatches = [] {
        int count = 0;
        DigitalPort port(0x00);
        for (std::uint8_t bit = 1; bit <= 8; ++bit) {
            port.reset();
            port.clearBit(bit);  // one low line among high ones
            for (std::uint8_t input = 0; input < 8; ++input) {
                count += port.isInputClear(input) != (input + 1 == bit) ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_EQ(mismatches(), 8) << "open inputs read high: each walked line is missed";
    powerUpSimBoard();
    drive(SimBoard::Inputs::digitalInputs, std::make_shared<CableInput>(LoopbackCable::dioOutToIn));
    EXPECT_EQ(mismatches(), 0);
}

// Each name is its own cable's, both ways: two names swapped fail here.
TEST(LoopbackCableNames, RoundTrip)
{
    const struct {
        LoopbackCable cable;
        const char* name;
    } cables[] = {
        {LoopbackCable::bToA, "b-to-a"},
        {LoopbackCable::cUpperToLower, "c-upper-to-lower"},
        {LoopbackCable::dioOutToIn, "dio-out-to-in"},
        {LoopbackCable::bToAStrobed, "b-to-a-strobed"},
    };
    for (const auto& c : cables) {
        EXPECT_STREQ(loopbackCableName(c.cable), c.name);
        EXPECT_EQ(loopbackCableNamed(c.name), c.cable) << c.name;
    }
    EXPECT_FALSE(loopbackCableNamed("a-to-b"));
}

}  // namespace
