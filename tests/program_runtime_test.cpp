#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>

#include "board/ports.h"
#include "console/text_console.h"
#include "platform/console_stream.h"
#include "platform/key_line_stream.h"
#include "platform/linux/board_choice/host_bus.h"
#include "platform/linux/board_choice/live_board.h"
#include "platform/linux/live_view/live_terminal.h"
#include "platform/linux/runtime/linux_console_host.h"
#include "platform/linux/runtime/program_clock.h"
#include "platform/runtime.h"
#include "sim/sim_board.h"

namespace {

// Virtual time on the simulated board: a bus cycle per port access, and a
// wait that is exactly as long as asked.
TEST(ProgramClock, VirtualTimeIsTheBusCyclesSpent)
{
    SimBoard board;
    hostBus().useSimulated(&board);
    board.idle(500);  // before the program starts: not counted
    startProgramClock(&board);
    EXPECT_EQ(elapsedMicroseconds(), 0u);
    for (int i = 0; i < 7; ++i) {
        readPortByte(0x300);
    }
    writePortByte(0x300, 0x5A);
    EXPECT_EQ(elapsedMicroseconds(), 8u);
    waitMicroseconds(123456);
    EXPECT_EQ(elapsedMicroseconds(), 123464u);
    EXPECT_EQ(board.busCycles(), 500u + 123464u);

    // Shorter bus cycles: more of them for the same wait; a wait that is no
    // whole number of cycles is rounded up, never short.
    struct Case {
        std::uint32_t cycleNs;
        std::uint64_t waitUs;
        std::uint64_t cycles;
    } const cases[] = {{250, 10, 40}, {1000, 1, 1}, {3000, 10, 4}, {1000, 0, 0}};
    for (const Case& c : cases) {
        board.setBusCycle(c.cycleNs);
        startProgramClock(&board);
        const std::uint64_t before = board.busCycles();
        waitMicroseconds(c.waitUs);
        EXPECT_EQ(board.busCycles() - before, c.cycles) << c.cycleNs << " ns, " << c.waitUs << " us";
        EXPECT_EQ(elapsedMicroseconds(), c.cycles * c.cycleNs / 1000) << c.cycleNs << " ns, " << c.waitUs << " us";
    }
    hostBus().useDirect();
}

// Microseconds of the system's monotonic clock: never less than asked for,
// never more than the test itself saw pass around the start and the wait.
TEST(ProgramClock, SystemClockForTheRealBoard)
{
    const auto before = std::chrono::steady_clock::now();
    startProgramClock(nullptr);
    waitMicroseconds(20000);
    const std::uint64_t waited = elapsedMicroseconds();
    const auto seen = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before);
    EXPECT_GE(waited, 20000u);
    EXPECT_LE(waited, static_cast<std::uint64_t>(seen.count()));
}

// Standard input replaced by a pipe for one test.
class PipedInput : public testing::Test {
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        savedStdin_ = dup(STDIN_FILENO);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        writer_ = fds[1];
    }
    void TearDown() override
    {
        closeWriter();
        dup2(savedStdin_, STDIN_FILENO);
        close(savedStdin_);
    }
    void type(const std::string& bytes) { ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    void closeWriter()
    {
        if (writer_ >= 0) {
            close(writer_);
            writer_ = -1;
        }
    }

private:
    int savedStdin_ = -1;
    int writer_ = -1;
};

// Runs first among the pipe tests: the end of input, once seen, stays.
TEST_F(PipedInput, KeysFromAPipeThenTheEndOfInput)
{
    EXPECT_FALSE(keyWaiting());
    EXPECT_EQ(pollKey(), -1);
    type("a\xff\n");
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(pollKey(), 'a');
    EXPECT_EQ(readKey(), 0xFF);
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(readKey(), '\n');
    EXPECT_EQ(pollKey(), -1);
    closeWriter();
    EXPECT_EQ(readKey(), -1);
    EXPECT_FALSE(keyWaiting());
}

// The live screen's keys: raw from a terminal, and the program's once it
// reads them, so they no longer set port A; std::cin edits the line and
// shows it on the console.
TEST(LiveKeys, KeysAndEditedLinesFromAPseudoTerminal)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    SimBoard board;
    hostBus().useSimulated(&board);
    LiveTerminalSetup setup;
    setup.keyboard = true;
    setup.keyboardFd = slave;
    ASSERT_TRUE(startLiveBoard(setup, &board));
    ASSERT_TRUE(liveTerminalReadsKeys());

    ASSERT_EQ(write(master, "x\r", 2), 2);
    EXPECT_EQ(readKey(), 'x');
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(pollKey(), '\r');  // raw: Enter is CR, not turned into LF
    EXPECT_EQ(pollKey(), -1);
    for (int i = 0; i < 4 * HostBus::serviceInterval; ++i) {
        readPortByte(0x304);
    }
    EXPECT_EQ(board.ppi().inputLines(Ppi8255::portA), 0xFF);

    setConsoleHostAnswers(true, false);
    bindStandardOutput(false);
    bindStandardInput(true);
    // Delete and backspace erase, an arrow key's sequence is dropped.
    const std::string typed = "ab\x7f" "c\x08\x1b[Ad\r";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::string line;
    ASSERT_TRUE(std::getline(std::cin, line));
    EXPECT_EQ(line, "ad");
    const std::uint16_t* cells = hostScreenCells();
    EXPECT_EQ(cells[0], cellAttribute | 'a');
    EXPECT_EQ(cells[1], cellAttribute | 'd');
    EXPECT_EQ(cells[2], blankCell);
    EXPECT_EQ(cursorPos, screenColumns);  // Enter moved on to the next row

    stopLiveBoard();
    hostBus().useDirect();
    close(master);
    close(slave);
}

// From a pipe std::cin reads plain lines: nothing edited, nothing shown.
TEST_F(PipedInput, StandardInputReadsPlainLines)
{
    bindStandardInput(false);
    type("12 word\nab\x7f\n");
    closeWriter();
    int number = 0;
    std::string word;
    std::string rest;
    std::string line;
    ASSERT_TRUE(std::cin >> number >> word);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(word, "word");
    std::getline(std::cin, rest);
    ASSERT_TRUE(std::getline(std::cin, line));
    EXPECT_EQ(line, "ab\x7f");
    EXPECT_FALSE(std::getline(std::cin, line));
}

}  // namespace
