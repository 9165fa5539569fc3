#include <gtest/gtest.h>
#include <pty.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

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
#include "platform/saturating.h"
#include "sim/sim_board.h"
#include "sim/unmodelled.h"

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

// The real board's clock, on a host time the test keeps: a sleep takes
// what it asks plus the overshoot. A wait ends at the first reading past
// what was asked, in slices short enough for the live screen; the clock
// counts whole microseconds from the start; a wait too long for the
// nanosecond count lasts until that count runs out, never no time.
std::uint64_t hostNowNs = 0;
std::uint64_t hostOvershootNs = 0;
std::vector<std::uint64_t> hostSleeps;

TEST(ProgramClock, HostClockArithmetic)
{
    const HostTime fakeHost{[] { return hostNowNs; },
                            [](std::uint64_t ns) {
                                hostSleeps.push_back(ns);
                                hostNowNs = saturatingSum(hostNowNs, saturatingSum(ns, hostOvershootNs));
                            }};
    constexpr std::uint64_t slice = 16666666;  // a frame of the live screen
    constexpr std::uint64_t beyondUs = UINT64_MAX / 1000 + 1;  // the first wait whose nanoseconds overflow
    struct Case {
        const char* name;
        std::uint64_t startNs;
        std::uint64_t overshootNs;
        std::uint64_t waitUs;
        std::uint64_t elapsedUs;
        std::vector<std::uint64_t> sleeps;
    } const cases[] = {
        {"exact", 5000000123, 0, 20000, 20000, {slice, 20000000 - slice}},
        {"three frames", 999, 0, 50000, 50000, {slice, slice, slice, 50000000 - 3 * slice}},
        {"overshoot", 7, 83000000, 20000, (slice + 83000000) / 1000, {slice}},
        {"none", 42, 0, 0, 0, {}},
        {"beyond the nanoseconds", 1000000, UINT64_MAX / 4, beyondUs, (UINT64_MAX - 1000000) / 1000,
         {slice, slice, slice, slice}},
        {"the largest", 1000000, UINT64_MAX / 4, UINT64_MAX, (UINT64_MAX - 1000000) / 1000,
         {slice, slice, slice, slice}},
    };
    for (const Case& c : cases) {
        hostNowNs = c.startNs;
        hostOvershootNs = c.overshootNs;
        hostSleeps.clear();
        startProgramClock(nullptr, fakeHost);
        waitMicroseconds(c.waitUs);
        EXPECT_EQ(elapsedMicroseconds(), c.elapsedUs) << c.name;
        EXPECT_EQ(hostSleeps, c.sleeps) << c.name;
    }
    hostNowNs = 1000;
    startProgramClock(nullptr, fakeHost);
    hostNowNs = 2999;
    EXPECT_EQ(elapsedMicroseconds(), 1u) << "whole microseconds";

    // The system's own: never less than asked, however loaded the machine.
    startProgramClock(nullptr);
    waitMicroseconds(2000);
    EXPECT_GE(elapsedMicroseconds(), 2000u);
}

// On the simulated board the C library's clocks read the board's time,
// the calendar from 2000-01-01, and its sleeps move the board on, rounded
// up to whole bus cycles; a bad duration is refused and moves nothing.
TEST(ProgramClock, TheCLibraryClocksInVirtualTime)
{
    SimBoard board;
    hostBus().useSimulated(&board);
    board.idle(500);
    startProgramClock(&board);
    waitMicroseconds(200000);
    readPortByte(0x300);
    constexpr std::uint64_t epoch = 946684800;
    timespec now{};
    for (const clockid_t clock : {CLOCK_MONOTONIC, CLOCK_MONOTONIC_RAW, CLOCK_BOOTTIME, CLOCK_PROCESS_CPUTIME_ID}) {
        ASSERT_EQ(clock_gettime(clock, &now), 0);
        EXPECT_EQ(now.tv_sec, 0) << "clock " << clock;
        EXPECT_EQ(now.tv_nsec, 200001000) << "clock " << clock;
    }
    ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &now), 0);
    EXPECT_EQ(now.tv_sec, static_cast<time_t>(epoch));
    EXPECT_EQ(now.tv_nsec, 200001000);
    timeval day{};
    ASSERT_EQ(gettimeofday(&day, nullptr), 0);
    EXPECT_EQ(day.tv_sec, static_cast<time_t>(epoch));
    EXPECT_EQ(day.tv_usec, 200001);
    time_t seconds = 0;
    EXPECT_EQ(time(&seconds), static_cast<time_t>(epoch));
    EXPECT_EQ(seconds, static_cast<time_t>(epoch));

    struct Sleep {
        const char* name;
        std::function<int()> sleep;
        int result;
        std::uint64_t cycles;
    } const sleeps[] = {
        {"nanosleep 1.5 us", [] { const timespec d{0, 1500}; return nanosleep(&d, nullptr); }, 0, 2},
        {"clock_nanosleep 1 s", [] { const timespec d{1, 0}; return clock_nanosleep(CLOCK_MONOTONIC, 0, &d, nullptr); },
         0, 1000000},
        {"clock_nanosleep until 250 us on",
         [] {
             timespec at{};
             clock_gettime(CLOCK_REALTIME, &at);
             at.tv_nsec += 250000;
             return clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr);
         },
         0, 250},
        {"clock_nanosleep until a time gone",
         [] { const timespec at{1, 0}; return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr); }, 0, 0},
        {"usleep 700", [] { return usleep(700); }, 0, 700},
        {"sleep 2", [] { return static_cast<int>(sleep(2)); }, 0, 2000000},
        {"sleep_for 10 ms",
         [] {
             std::this_thread::sleep_for(std::chrono::milliseconds(10));
             return 0;
         },
         0, 10000},
        {"nanosleep of a whole second of nanoseconds",
         [] { const timespec d{0, 1000000000}; return nanosleep(&d, nullptr); }, -1, 0},
        {"clock_nanosleep of minus a second",
         [] { const timespec d{-1, 0}; return clock_nanosleep(CLOCK_MONOTONIC, 0, &d, nullptr); }, EINVAL, 0},
    };
    for (const Sleep& s : sleeps) {
        const std::uint64_t before = board.busCycles();
        EXPECT_EQ(s.sleep(), s.result) << s.name;
        EXPECT_EQ(board.busCycles() - before, s.cycles) << s.name;
    }

    // The real board: the host's clocks and sleeps again.
    startProgramClock(nullptr);
    hostBus().useDirect();
    const std::uint64_t before = board.busCycles();
    const timespec pause{0, 1000};
    EXPECT_EQ(nanosleep(&pause, nullptr), 0);
    EXPECT_EQ(board.busCycles(), before);
    ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &now), 0);
    EXPECT_GT(now.tv_sec, 1577836800) << "the host's calendar, past 2020";
}

// A wait too long for the board's clock stops at its end, the last
// nanosecond std::chrono counts, with the line that says so: the clocks
// never go back past zero.
TEST(ProgramClock, AWaitPastTheClocksEndStopsThere)
{
    struct Case {
        const char* name;
        std::function<void()> wait;
    } const cases[] = {
        {"waitMicroseconds past 2^63 ns", [] { waitMicroseconds(INT64_MAX / 1000 + 1); }},
        {"waitMicroseconds of the largest count", [] { waitMicroseconds(UINT64_MAX); }},
        {"sleep_for of three hundred years", [] { std::this_thread::sleep_for(std::chrono::hours(24 * 365 * 300)); }},
    };
    struct Stopped {
        std::string what;
    };
    setUnmodelledStop([](const char* what) { throw Stopped{what}; });
    for (const Case& c : cases) {
        SimBoard board;
        hostBus().useSimulated(&board);
        startProgramClock(&board);
        std::string said;
        try {
            c.wait();
        } catch (const Stopped& stopped) {
            said = stopped.what;
        }
        EXPECT_EQ(said,
                  "a wait would take the simulated board's clock past 9223372036854775807 ns (292 years), where "
                  "std::chrono's clocks end")
            << c.name;
        EXPECT_LE(board.nowNs(), SimBoard::lastNs) << c.name;
        startProgramClock(nullptr);
        hostBus().useDirect();
    }
    setUnmodelledStop(nullptr);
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
// In a process started afresh: the run-time reads standard input once, so
// the end of input an earlier test saw would stay, even in a fork.
TEST_F(PipedInput, StandardInputReadsPlainLines)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    type("12 word\nab\x7f\n");
    closeWriter();
    EXPECT_EXIT(
        {
            bindStandardInput(false);
            int number = 0;
            std::string word;
            std::string rest;
            std::string line;
            const bool read = static_cast<bool>(std::cin >> number >> word) && std::getline(std::cin, rest) &&
                              std::getline(std::cin, line);
            std::string after;
            const bool ended = !std::getline(std::cin, after);
            if (!(read && number == 12 && word == "word" && rest.empty() && line == "ab\x7f" && ended)) {
                std::cerr << "read " << read << ": " << number << " '" << word << "' '" << rest << "' '" << line
                          << "', ended " << ended;
                std::exit(1);
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
