#include <gtest/gtest.h>

#include "board/digital_port.h"
#include "sim/sim_ports.h"

namespace {

// DigitalPort on the simulated board: the outputs it drives and the inputs
// the bench drives are separate lines.
TEST(SimDigitalRegister, OutputsFollowTheShadowAndInputsTheBench)
{
    powerUpSimBoard();
    DigitalRegister& reg = simBoard().digitalRegister();
    DigitalPort port(0x00);
    port.setBit(8);
    port.setBit(1);
    EXPECT_EQ(reg.outputLines(), 0x81);
    EXPECT_FALSE(port.isInputClear(0)) << "undriven inputs read high";

    reg.setInputLines(0x7E);
    EXPECT_TRUE(port.isInputClear(0));
    EXPECT_FALSE(port.isInputClear(1));
    EXPECT_TRUE(port.isInputClear(7));
    EXPECT_EQ(reg.outputLines(), 0x81) << "reading leaves the outputs";
    port.reset();
    EXPECT_EQ(reg.outputLines(), 0xFF);
}

}  // namespace
