#include <gtest/gtest.h>

#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "bench_programs/echo-test_entry.h"
#include "programs/echo-test/echo_test.h"
#include "tests/support/port_recorder.h"

namespace {

std::vector<std::string> commands;

// Stands in for standard output: every byte goes into the recorder's one
// ordered sequence, between the port accesses around it.
class RecordingStream : public std::streambuf {
protected:
    int_type overflow(int_type ch) override
    {
        portRecorder().onConsole(static_cast<std::uint8_t>(ch));
        return ch;
    }
};

class EchoTest : public testing::Test {
protected:
    void SetUp() override
    {
        portRecorder().reset();
        commands.clear();
        saved_ = std::cout.rdbuf(&stream_);
        std::cout.clear();
    }
    void TearDown() override
    {
        std::cout.rdbuf(saved_);
        portRecorder().verify();
    }

    void expectBanner()
    {
        for (char c : std::string("START:\n")) {
            portRecorder().expectConsole(static_cast<std::uint8_t>(c));
        }
    }

    void expectPass(std::uint8_t portA)
    {
        portRecorder().expectWrite(0x307, 0x90);
        portRecorder().expectRead(0x304, portA);
        portRecorder().expectConsole(portA);
        portRecorder().expectWrite(0x305, portA);
    }

    void runUntilDone()
    {
        portRecorder().endRunWhenDone();
        EXPECT_THROW(runEchoTest(0, nullptr, nullptr), EndOfRun);
    }

    RecordingStream stream_;
    std::streambuf* saved_ = nullptr;
};

TEST_F(EchoTest, ClearsPrintsBannerThenEchoesPortAToConsoleAndPortB)
{
    // 0xFF must not be taken for end of file: the passes after it still print.
    const std::uint8_t portA[] = {0x41, 0x0A, 0xFF, 0x00, 0x80, 0x41};
    expectBanner();
    for (std::uint8_t byte : portA) {
        expectPass(byte);
    }
    runUntilDone();
    EXPECT_EQ(commands, std::vector<std::string>{"cls"});
    EXPECT_TRUE(std::cout.good());
    EXPECT_EQ(portRecorder().unexpected(), 0);
}

TEST_F(EchoTest, OnePassIsModeWordReadConsoleWrite)
{
    expectPass(0x5A);
    echoPass();
}

}  // namespace

// The program calls std::system; this binary is linked with --wrap=system.
extern "C" int __wrap_system(const char* command)
{
    commands.emplace_back(command);
    return -1;
}
