#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/ports.h"
#include "sim/vcd_writer.h"
#include "sim/sim_ports.h"

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The board observed into a VCD file in a temporary directory.
class VcdWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        powerUpSimBoard();
        char dir[] = "/tmp/vcd_writer_test.XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        path_ = dir_ + "/board.vcd";
        file_ = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(file_, nullptr);
        writer_ = std::make_unique<VcdWriter>(file_);
        simBoard().setObserver(writer_.get());
    }
    void TearDown() override
    {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }

    void finish()
    {
        SimBoard& board = simBoard();
        board.observeUntilNow();
        board.setObserver(nullptr);
        ASSERT_TRUE(writer_->finish(board.nowNs()));
        ASSERT_EQ(std::fclose(file_), 0);
        file_ = nullptr;
    }

    // One channel as libsigrok's VCD reader sees it, one sample per us.
    std::string sigrokSamples(const char* channel)
    {
        const std::string command =
            "sigrok-cli -I vcd:downsample=1000 -i '" + path_ + "' -O csv -C " + channel + " 2>&1";
        std::FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::string samples;
        char line[256];
        while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
            if (line[0] == '0' || line[0] == '1') {
                samples += line[0];
            } else if (line[0] != ';' && std::string(line).rfind("META", 0) != 0
                       && std::string(line).rfind("logic", 0) != 0) {
                ADD_FAILURE() << "sigrok-cli: " << line;
            }
        }
        EXPECT_EQ(pipe != nullptr ? pclose(pipe) : -1, 0) << "sigrok-cli (Debian package sigrok-cli) must run";
        return samples;
    }

    std::string dir_;
    std::string path_;
    std::FILE* file_ = nullptr;
    std::unique_ptr<VcdWriter> writer_;
};

TEST_F(VcdWriterTest, OneBitWiresAndOnlyTheChangedLines)
{
    writePortByte(ports::ppiControl, 0x90);
    writePortByte(ports::ppiPortB, 0x41);
    writePortByte(ports::ppiPortB, 0x41);  // no change: nothing written
    writePortByte(ports::ppiPortB, 0x40);
    finish();
    const std::string vcd = readFile(path_);
    std::istringstream lines(vcd);
    std::string line;
    int wires = 0;
    std::vector<std::string> changes;
    bool body = false;
    while (std::getline(lines, line)) {
        if (line.rfind("$var ", 0) == 0) {
            ++wires;
            EXPECT_EQ(line.rfind("$var wire 1 ", 0), 0u) << line;
        }
        if (line == "$end" && !body) {
            body = true;  // the end of $dumpvars
            continue;
        }
        if (body) {
            changes.push_back(line);
        }
    }
    EXPECT_EQ(wires, 46);
    // pb0 is '&'+... : identifiers run from '!' in pa0..pa7, pb0..pb7 order.
    const std::vector<std::string> expected = {
        "0)", "0*", "0+", "0,", "0-", "0.", "0/", "00",  // #0: the mode word clears B
        "01", "02", "03", "04", "05", "06", "07", "08",  // and C
        "#1000", "1)", "1/",                             // B = 0x41
        "#3000", "0)",                                   // B = 0x40
        "#4000",                                         // the end of the run
    };
    EXPECT_EQ(changes, expected) << vcd;
}

// OUT of a mode-3 counter seen by sigrok-cli: a square wave of the loaded
// period, high (N+1)/2 and low (N-1)/2 pulses, with every edge at its own
// time though the board never looked at the counter in between.
TEST_F(VcdWriterTest, CounterSquareWaveReadBackBySigrok)
{
    struct Case {
        std::uint8_t count;
        std::size_t high;
        std::size_t low;
    };
    for (const Case c : {Case{10, 5, 5}, Case{7, 4, 3}}) {
        SCOPED_TRACE(testing::Message() << "count " << int{c.count});
        if (file_ == nullptr) {
            SetUp();
        }
        writePortByte(ports::counterControl, 0x36);  // channel 0, low then high byte, mode 3
        writePortByte(ports::counterBase, c.count);
        writePortByte(ports::counterBase, 0);
        simBoard().idle(200);
        finish();
        const std::string out = sigrokSamples("out0");
        ASSERT_GE(out.size(), 200u) << out;
        // The count is loaded with the first pulse after it was written (at
        // 2 us), at 3 us: OUT rises there and runs high, low, high...
        const std::size_t start = out.find('1', 3);
        ASSERT_EQ(start, 3u) << out;
        std::string wave;
        while (wave.size() + start < 190) {
            wave += std::string(c.high, '1') + std::string(c.low, '0');
        }
        EXPECT_EQ(out.substr(start, wave.size()), wave);
        TearDown();
        powerUpSimBoard();
    }
}

TEST_F(VcdWriterTest, AFailedWriteIsReported)
{
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    VcdWriter writer(full);
    writer.linesChanged(0, 0);
    writer.linesChanged(5, 1);
    EXPECT_FALSE(writer.finish(10));
    EXPECT_EQ(writer.error(), ENOSPC);
    std::fclose(full);
}

// The first failed write is heard of at once, while the run goes on
// producing changes, and only once.
int failuresHeard = 0;
int errorHeard = 0;

TEST_F(VcdWriterTest, TheFirstFailedWriteIsHeardOfAtOnceAndOnce)
{
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    setvbuf(full, nullptr, _IONBF, 0);
    VcdWriter writer(full);
    failuresHeard = 0;
    writer.setWriteFailed([](int error) {
        ++failuresHeard;
        errorHeard = error;
    });
    std::uint64_t changes = 0;
    for (; changes < 100000 && failuresHeard == 0; ++changes) {
        writer.linesChanged(changes * 10, changes & 1);
    }
    EXPECT_EQ(failuresHeard, 1) << "after " << changes << " changes";
    EXPECT_EQ(errorHeard, ENOSPC);
    for (std::uint64_t more = 0; more < 20000; ++more) {
        writer.linesChanged((changes + more) * 10, more & 1);
    }
    EXPECT_FALSE(writer.finish((changes + 20000) * 10));
    EXPECT_EQ(failuresHeard, 1);
    std::fclose(full);
}

}  // namespace
