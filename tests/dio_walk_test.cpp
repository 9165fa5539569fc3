#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_programs/dio-walk_entry.h"
#include "board/ports.h"
#include "platform/runtime.h"
#include "tests/support/port_recorder.h"

// The clock as dio-walk sees it here: each wait is noted as a write of its
// length in ms to a port no device has, so the recorder checks that it
// falls between the step's write and its read; and it moves the clock on.
constexpr std::uint16_t waitMarker = 0xFFFF;
std::uint64_t clockMicroseconds = 0;

std::uint64_t elapsedMicroseconds()
{
    return clockMicroseconds;
}

void waitMicroseconds(std::uint64_t microseconds)
{
    portRecorder().onWrite(waitMarker, static_cast<std::int32_t>(microseconds / 1000));
    clockMicroseconds += microseconds;
}

namespace {

class DioWalkTest : public RecordedPortsTest {
protected:
    void SetUp() override
    {
        RecordedPortsTest::SetUp();
        saved_ = std::cout.rdbuf(out_.rdbuf());
    }
    void TearDown() override
    {
        std::cout.rdbuf(saved_);
        RecordedPortsTest::TearDown();
    }

    int run(std::vector<std::string> words)
    {
        std::vector<char*> argv;
        for (std::string& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);
        return runDioWalk(static_cast<int>(words.size()), argv.data(), nullptr);
    }

    void clearOutput()
    {
        out_.str("");
        out_.clear();
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        std::istringstream in(out_.str());
        for (std::string line; std::getline(in, line);) {
            result.push_back(line);
        }
        return result;
    }

private:
    std::ostringstream out_;
    std::streambuf* saved_ = nullptr;
};

constexpr std::uint8_t walk[16] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80,
                                   0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F};

TEST_F(DioWalkTest, WalksAOneThenAZeroAndChecksEachStep)
{
    struct Case {
        const char* name;
        std::uint8_t stuckHigh;  // input lines that read 1 whatever is written
        int mismatches;
        std::string summary;
    } const cases[] = {
        {"loopback cable", 0x00, 0, "dio-walk: all 16 steps ok"},
        {"input 3 stuck high", 0x08, 8, "dio-walk: 8 of 16 steps MISMATCH"},
        {"no cable, inputs float high", 0xFF, 16, "dio-walk: 16 of 16 steps MISMATCH"},
    };
    for (const Case& c : cases) {
        ports.reset();
        clockMicroseconds = 7;
        for (const std::uint8_t pattern : walk) {
            ports.expectWrite(ports::digitalRegister, pattern);
            ports.expectWrite(waitMarker, 25);
            ports.expectRead(ports::digitalRegister, pattern | c.stuckHigh);
        }
        const int status = run({"dio-walk", "25"});
        ports.verify();
        EXPECT_EQ(status, c.mismatches == 0 ? 0 : 1) << c.name;
        const std::vector<std::string> out = lines();
        ASSERT_FALSE(out.empty()) << c.name;
        EXPECT_EQ(out.back(), c.summary) << c.name;
        EXPECT_TRUE(out[1].ends_with(" at 25.007 ms")) << c.name << ": " << out[1];
        clearOutput();
    }
}

TEST_F(DioWalkTest, OneLinePerStep)
{
    for (const std::uint8_t pattern : walk) {
        ports.expectWrite(ports::digitalRegister, pattern);
        ports.expectWrite(waitMarker, 100);
        ports.expectRead(ports::digitalRegister, pattern == 0x04 ? 0x05 : pattern);
    }
    // Every digit of the time differs from its neighbours.
    clockMicroseconds = 1234567;
    EXPECT_EQ(run({"dio-walk"}), 1);  // the default step: 100 ms
    const std::vector<std::string> out = lines();
    ASSERT_EQ(out.size(), 18u);
    EXPECT_EQ(out[1], "step  1  out 0x01 00000001  in 0x01 00000001  ok        at 1334.567 ms");
    EXPECT_EQ(out[3], "step  3  out 0x04 00000100  in 0x05 00000101  MISMATCH  at 1534.567 ms");
    EXPECT_EQ(out[16], "step 16  out 0x7F 01111111  in 0x7F 01111111  ok        at 2834.567 ms");
}

// A bad argument is one line and touches no port.
TEST_F(DioWalkTest, BadArgumentsAreOneLineAndExit2)
{
    struct Case {
        std::vector<std::string> words;
        std::string line;
    } const cases[] = {
        {{"dio-walk", "0"}, "dio-walk: '0' is not a step interval of 1 to 60000 ms"},
        {{"dio-walk", "60001"}, "dio-walk: '60001' is not a step interval of 1 to 60000 ms"},
        {{"dio-walk", "-5"}, "dio-walk: '-5' is not a step interval of 1 to 60000 ms"},
        {{"dio-walk", "1e3"}, "dio-walk: '1e3' is not a step interval of 1 to 60000 ms"},
        {{"dio-walk", ""}, "dio-walk: '' is not a step interval of 1 to 60000 ms"},
        {{"dio-walk", "5\n0"}, "dio-walk: '5\\n0' is not a step interval of 1 to 60000 ms"},
        {{"dio-walk", "\x1B[2J"}, "dio-walk: '\\x1B[2J' is not a step interval of 1 to 60000 ms"},
        {{"dio-walk", "10", "20"}, "dio-walk: one argument at most: the step interval in ms"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.words), 2) << c.line;
        const std::vector<std::string> out = lines();
        ASSERT_EQ(out.size(), 1u) << c.line;
        EXPECT_EQ(out[0], c.line);
        clearOutput();
    }
}

}  // namespace
